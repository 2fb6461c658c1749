// Shader scripts attached to render objects: the game's scripts become effects, errors come
// back as messages naming the script line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/d3dx_effect.h"
#include "render_test_context.h"
#include "renderer/render_object.h"
#include "renderer/shader_attachment.h"
#include "shaderscript/game_shader_scripts.h"

namespace {

class ShaderAttachmentTest : public RenderTest {
protected:
    void SetUp() override { Open(64, 64); }
    // Frees what AttachShader left in the object.
    static void Drop(CRenderObject* object)
    {
        // Works for an object whose compile failed too, since the effect may be null. The flags
        // are left as they are; only the two pointers are cleared, so that nothing is left in them
        // to free a second time.
        if (object->effect != nullptr) {
            object->effect->Release();
        }
        DestroyShaderCompiler(object->compiler);
        object->effect = nullptr;
        object->compiler = nullptr;
    }
    CRenderObject* NewObject()
    {
        // The object gets a context and a device but no geometry, which is enough for attaching
        // scripts. The caller deletes it.
        CRenderObject* object = new CRenderObject();
        object->context = context;
        object->device = context->device;
        return object;
    }
};

// Line index of the first line of `script` that contains `text`.
int LineOf(const std::string& script, const char* text)
{
    const size_t at = script.find(text);
    int line = 0;
    // Counts the newlines before the match, so the index starts at 0 and blank lines count: "oPos
    // iPos" in the second error case below has five newlines before it and gives 5. When the text
    // is missing, `at` is npos and the size check ends the loop.
    for (size_t i = 0; i < at && i < script.size(); ++i) {
        line += script[i] == '\n';
    }
    return at == std::string::npos ? -1 : line;
}

TEST_F(ShaderAttachmentTest, TheGamesScriptsBecomeEffects)
{
    const char* scripts[] = { TEXT3D_TEXTURED_SCRIPT, TEXT3D_RAYS_SCRIPT, LOGO_CHROME_SCRIPT, LOGO_RAYS_SCRIPT,
        EFFECT_SCRIPT, EFFECTBRIKS_SCRIPT, EFFECTBRIKS2_SCRIPT };
    for (const char* script : scripts) {
        CRenderObject* object = NewObject();
        char* message = object->AttachShader(script);
        EXPECT_EQ(message, nullptr) << (message ? message : "");
        // The message belongs to the caller and is released with free, not delete. On success it
        // is null, which free accepts.
        free(message);
        EXPECT_TRUE(object->flags & RO_OWNS_SHADER);
        ASSERT_NE(object->effect, nullptr);
        EXPECT_STREQ(object->effect->GetCurrentTechnique(), "T0");
        // A second attachment compiles nothing.
        CShaderCompiler* first = object->compiler;
        // Text that is no script would bring back a message if it were compiled; the null result
        // and the unchanged compiler pointer show that it was not looked at.
        EXPECT_EQ(object->AttachShader("not a script"), nullptr);
        EXPECT_EQ(object->compiler, first);
        Drop(object);
        delete object;
    }
}

TEST_F(ShaderAttachmentTest, ErrorsNameTheScriptLine)
{
    struct Case {
        std::string script;
        const char* faulty;   // text on the line that must be reported
        const char* message;  // start of the message
    };
    std::string game = TEXT3D_TEXTURED_SCRIPT;
    // The faulty line goes in just before an existing statement of the game's script, so its
    // number depends on that script and is worked out by LineOf rather than written here. If the
    // statement is ever reworded, find returns npos and insert throws.
    game.insert(game.find("\t\toPos=tPos*4VIEWPROJ;"), "\t\tbad = nowhere + iPos;\n");
    const Case cases[] = {
        { game, "bad = nowhere", "Syntax error in line : " },
        { "[TECHNIQUE]\n[PASS0]\n[POSITION]\n\toPos=iPos;\n\n\toPos iPos;\n", "oPos iPos", "Syntax error in line : " },
        { "[TECHNIQUE]\n[PASS0]\n[POSITION]\n\toPos=iPos;\n[DIFFUSE]\n\toDiffuse.x=iNorm.xy+iPos.xyz;\n",
            "oDiffuse.x", "Syntax error on modifiers in line : " },
    };
    for (const Case& c : cases) {
        CRenderObject* object = NewObject();
        char* message = object->AttachShader(c.script.c_str());
        ASSERT_NE(message, nullptr) << c.faulty;
        // Only the start of the message is compared, up to the opening quote, as in: Syntax error
        // in line : 5 : ". What is quoted after it is left open.
        const std::string expected = std::string(c.message) + std::to_string(LineOf(c.script, c.faulty)) + " : \"";
        EXPECT_EQ(std::string(message).substr(0, expected.size()), expected) << message;
        free(message);
        EXPECT_EQ(object->effect, nullptr);
        EXPECT_FALSE(object->flags & RO_OWNS_SHADER);
        ASSERT_NE(object->compiler, nullptr);
        // Release frees the compiler that the failed compile left, though the object does not
        // own a script (the leak check sees one that stays).
        object->Release();
        EXPECT_EQ(object->compiler, nullptr);
        delete object;
    }
}

TEST_F(ShaderAttachmentTest, CompileFlagsFollowTheCapabilities)
{
    // The capabilities are globals that outlive this test, so they are saved and put back at the
    // end. The checks between are EXPECT, not ASSERT, so a mismatch still reaches the restore.
    const uint8_t saved[4] = { g_CapsMultiTexture, g_CapsDot3, g_CapsPixelShader14, g_CapsPixelShader20 };
    g_CapsMultiTexture = g_CapsDot3 = g_CapsPixelShader14 = g_CapsPixelShader20 = 0;
    EXPECT_EQ(ShaderCompileFlags(), 0x10002);
    g_CapsMultiTexture = g_CapsDot3 = g_CapsPixelShader14 = g_CapsPixelShader20 = 1;
    EXPECT_EQ(ShaderCompileFlags(), 0x10002 | 0x800 | 0x1000 | 0x2000 | 0x40000);
    g_CapsMultiTexture = saved[0];
    g_CapsDot3 = saved[1];
    g_CapsPixelShader14 = saved[2];
    g_CapsPixelShader20 = saved[3];
}

TEST_F(ShaderAttachmentTest, BorrowedScriptsShareTheLendersEffect)
{
    CRenderObject* lender = NewObject();
    char* message = lender->AttachShader(EFFECT_SCRIPT);
    ASSERT_EQ(message, nullptr) << message;
    CRenderObject* borrower = NewObject();
    borrower->BorrowShader(lender);
    EXPECT_EQ(borrower->effect, lender->effect);
    EXPECT_EQ(borrower->compiler, lender->compiler);
    EXPECT_EQ(borrower->borrowedShader, 1);
    // The flag is set on the borrower as well, so it does not tell who must free the script;
    // borrowedShader marks the difference.
    EXPECT_TRUE(borrower->flags & RO_OWNS_SHADER);
    // Both objects hold the same effect and compiler, so only the lender is dropped. Dropping the
    // borrower too would release them twice.
    Drop(lender);
    delete lender;
    delete borrower;
}

}  // namespace
