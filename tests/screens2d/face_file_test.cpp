// A face read through the data opener lives on its own bytes: the file may go, the face stays
// whole until FT_Done_Face frees both.
#include "screens2d/face_file.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#include "text3d_face.h"

TEST(FaceFile, TheFaceKeepsItsBytesAfterTheFileGoes)
{
    ASSERT_TRUE(CopyDejaVuSans("faces", "face.ttf")) << DEJAVU_SANS_PATH << " is not installed";
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(OpenFaceFile(library, "FACES\\Face.TTF", &face), 0);
    ASSERT_EQ(unlink("faces/face.ttf"), 0);
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 32 * 64, 0, 0), 0);
    for (const char c : { 'A', 'g', '%' }) {
        EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_BITMAP), 0) << c;
        EXPECT_GT(face->glyph->outline.n_points, 0) << c;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// A file that is no face, a missing one and no library give FreeType's error and no face.
TEST(FaceFile, NoFaceGivesAnErrorAndNothingOpen)
{
    FILE* file = fopen("notaface.ttf", "wb");
    ASSERT_NE(file, nullptr);
    fputs("this is text, not a face", file);
    fclose(file);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = reinterpret_cast<FT_Face>(1);
    EXPECT_EQ(OpenFaceFile(library, "notaface.ttf", &face), FT_Err_Unknown_File_Format);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(OpenFaceFile(library, "missing.ttf", &face), FT_Err_Cannot_Open_Resource);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(OpenFaceFile(nullptr, "notaface.ttf", &face), FT_Err_Invalid_Library_Handle);
    FT_Done_FreeType(library);
}
