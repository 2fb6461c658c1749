// The modelling-script interpreter: four object registers, the current object, four float and
// four colour registers, one statement at a time until END. The builder the script runs on
// receives the final current object. A script that is malformed (no END before the end of the
// text, a word too long, a word with no number where one is read, a register of the wrong kind,
// an object beyond the size limit, booleans beyond the work limit) stops with one line on stderr
// and appends nothing.

#include "solid/modelling_script.h"

#include "mesh/mesh_builder.h"
#include "solid/csg_context.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

char g_ScriptToken[SCRIPT_TOKEN_SIZE];

ModellingScriptLimits g_ModellingScriptLimits = {10000000000LL, 1000000};

char* ReadScriptToken(const char* text, size_t& position)
{
    size_t end = position;
    while (text[end] != '\0' && text[end] != ' ' && text[end] != '\n') end++;
    if (text[position] == '\0')
        return nullptr;
    const size_t length = end - position;
    if (length >= (size_t)SCRIPT_TOKEN_SIZE)
        return nullptr;
    memcpy(g_ScriptToken, text + position, length);
    g_ScriptToken[length] = '\0';
    position = text[end] == '\0' ? end : end + 1;
    return g_ScriptToken;
}

namespace {

// Slot of the current object after the four object registers.
constexpr int CURRENT_SLOT = 4;

// Numbers are read as "%d" and "%f" read them: the longest number at the start of the word
// ("8.0" gives 8, "1.5x" gives 1.5). A word with no number at its start has no value and
// stops the run. Whole numbers beyond an int saturate where "%d" would be undefined.
bool ReadFloat(const std::string& word, float& value)
{
    char* end = nullptr;
    value = strtof(word.c_str(), &end);
    return end != word.c_str();
}

bool ReadInt(const std::string& word, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long long read = strtoll(word.c_str(), &end, 10);
    value = read < INT_MIN ? INT_MIN : read > INT_MAX ? INT_MAX : (int)read;
    return end != word.c_str();
}

void FreeObject(CObject3D* object)
{
    if (object) {
        object->Free();
        delete object;
    }
}

struct ScriptRun {
    const char* text;
    size_t position;
    CObject3D* objects[5]; // OBJ1..OBJ4, then the current object
    float values[4];
    float colours[4][3];
    float lastRadius;
    long long booleanWork;                // work steps of the booleans so far
    std::unique_ptr<CMeshBuilder> joiner; // ADD's builder, made at the run's first ADD
    bool failed;

    void Fail(const char* what, const char* word)
    {
        if (!failed)
            fprintf(stderr, "modelling script: %s%s%s%s (offset %zu)\n", what, word ? " \"" : "", word ? word : "",
                    word ? "\"" : "", position);
        failed = true;
    }

    // The next word, copied; empty with the run failed when there is none.
    std::string Word()
    {
        if (failed)
            return std::string();
        const char* word = ReadScriptToken(text, position);
        if (!word) {
            Fail(text[position] == '\0' ? "the text ends before END" : "a word longer than 1023 characters", nullptr);
            return std::string();
        }
        return word;
    }

    float Float() { return FloatOf(Word()); }

    float FloatOf(const std::string& word)
    {
        if (failed)
            return 0.0f;
        float value = 0.0f;
        if (!ReadFloat(word, value))
            Fail("not a number:", word.c_str());
        return value;
    }

    int Int()
    {
        const std::string word = Word();
        if (failed)
            return 0;
        int value = 0;
        if (!ReadInt(word, value))
            Fail("not a whole number:", word.c_str());
        return value;
    }

    // Refuses an object of more faces than the limit allows.
    // The count is a double: a sphere of any int's segments has more faces than a long long holds.
    bool FitsLimit(double faces, const std::string& operationWord)
    {
        if (faces <= (double)g_ModellingScriptLimits.objectFaces)
            return true;
        char what[160];
        snprintf(what, sizeof what, "an object of %.0f faces is beyond the limit of %lld at", faces,
                 g_ModellingScriptLimits.objectFaces);
        Fail(what, operationWord.c_str());
        return false;
    }

    // A float register's value or a number.
    float Value()
    {
        const std::string word = Word();
        if (failed)
            return 0.0f;
        const int code = ParseScriptRegister(word.c_str());
        if (code >= SCRIPT_A0 && code <= SCRIPT_A3)
            return values[code - SCRIPT_A0];
        float value = 0.0f;
        if (code != SCRIPT_NO_REGISTER || !ReadFloat(word, value))
            Fail("not a value:", word.c_str());
        return value;
    }

    // The slot an object operand names: OBJ1..OBJ4, or the current object for a word that is
    // no register name.
    int ObjectSlot()
    {
        const std::string word = Word();
        if (failed)
            return CURRENT_SLOT;
        const int code = ParseScriptRegister(word.c_str());
        if (code >= SCRIPT_OBJ1 && code <= SCRIPT_OBJ4)
            return code;
        if (code != SCRIPT_NO_REGISTER)
            Fail("not an object:", word.c_str());
        return CURRENT_SLOT;
    }

    int ColourRegister()
    {
        const std::string word = Word();
        const int code = ParseScriptRegister(word.c_str());
        if (failed)
            return 0;
        if (code < SCRIPT_RGB0 || code > SCRIPT_RGB3)
            Fail("not a colour register:", word.c_str());
        return code >= SCRIPT_RGB0 && code <= SCRIPT_RGB3 ? code - SCRIPT_RGB0 : 0;
    }

    // Frees what the slot holds and lets it hold the object.
    void Replace(int slot, CObject3D* object)
    {
        FreeObject(objects[slot]);
        objects[slot] = object;
    }

    void FreeAll()
    {
        for (CObject3D*& object : objects) {
            FreeObject(object);
            object = nullptr;
        }
    }

    void Arithmetic(int target, int operation);
    void ObjectOperation(const std::string& targetWord, int operation, const std::string& operationWord);
    void Boolean(int modeCode, const std::string& statement);
    void Diffuse(CObject3D* target);
};

void ScriptRun::Arithmetic(int target, int operation)
{
    float& a = values[target - SCRIPT_A0];
    switch (operation) {
    case SCRIPT_OP_ADD:
    case SCRIPT_OP_SUB:
    case SCRIPT_OP_MUL:
    case SCRIPT_OP_DIV: {
        const float p = Value();
        const float q = Value();
        if (failed)
            return;
        a = operation == SCRIPT_OP_ADD ? p + q : operation == SCRIPT_OP_SUB ? p - q : operation == SCRIPT_OP_MUL ? p * q : p / q;
        return;
    }
    case SCRIPT_OP_MOV: {
        const float p = Value();
        if (!failed)
            a = p;
        return;
    }
    case SCRIPT_OP_NEG:
        a = -a;
        return;
    case SCRIPT_OP_RADIUS: {
        // Without the object the previous RADIUS result stands.
        const int slot = ObjectSlot();
        if (failed)
            return;
        if (objects[slot])
            lastRadius = objects[slot]->GetRadius();
        a = lastRadius;
        return;
    }
    default:
        return;
    }
}

// Colours every vertex by its place along the axis: c0 below lo, c1 above hi, and a linear
// blend between them.
void ScriptRun::Diffuse(CObject3D* target)
{
    const std::string axisWord = Word();
    const int axis = ParseScriptRegister(axisWord.c_str());
    if (!failed && (axis < SCRIPT_AXIS_X || axis > SCRIPT_AXIS_Z))
        Fail("not an axis:", axisWord.c_str());
    const float lo = Value();
    const float hi = Value();
    const float* c0 = colours[ColourRegister()];
    const float* c1 = colours[ColourRegister()];
    if (failed || !target)
        return;
    const Vector3 direction{axis == SCRIPT_AXIS_X ? 1.0f : 0.0f, axis == SCRIPT_AXIS_Y ? 1.0f : 0.0f,
                            axis == SCRIPT_AXIS_Z ? 1.0f : 0.0f};
    for (int v = 0; v < target->vertexCount; v++) {
        Vertex3D& vertex = target->vertices[v];
        const float d = direction.Dot(vertex.position);
        float colour[3];
        for (int k = 0; k < 3; k++) {
            if (d < lo)
                colour[k] = c0[k];
            else if (d > hi)
                colour[k] = c1[k];
            else
                // lo equal to hi would divide zero by zero for a vertex at lo: it takes c0.
                colour[k] = hi > lo ? c0[k] + (c1[k] - c0[k]) * (d - lo) / (hi - lo) : c0[k];
        }
        vertex.SetColor(colour[0], colour[1], colour[2], 1.0f);
    }
}

// Each operand keeps its surface outside the other (inside it for the mode word ADD); the two
// parts stay in the operands' registers, each welded and merged.
void ScriptRun::Boolean(int modeCode, const std::string& statement)
{
    const int slot1 = ObjectSlot();
    const int slot2 = ObjectSlot();
    if (failed || slot1 == slot2 || !objects[slot1] || !objects[slot2])
        return;
    CObject3D* a = objects[slot1];
    CObject3D* b = objects[slot2];
    const float ra = a->GetRadius();
    const float rb = b->GetRadius();
    const float treeSign = modeCode == SCRIPT_MODE_ADD ? -1.0f : 1.0f;
    const float clipSign = rb < ra ? -1.0f : 1.0f;
    CCSGContext context;
    context.workLimit = g_ModellingScriptLimits.booleanWork;
    context.workDone = booleanWork;
    CObject3D* r1 = context.ClipObjectBySolid(a, b, 0, treeSign, clipSign);
    CObject3D* r2 = context.WorkExceeded() ? nullptr : context.ClipObjectBySolid(b, a, 0, treeSign, -clipSign);
    CObject3D* results[2] = {r1, r2};
    for (CObject3D*& result : results) {
        if (!result || context.WorkExceeded())
            continue;
        // The merged copy stands for the part. A merge fails when the part has more coplanar
        // regions than its 16-bit tags can number; the register would then lose that operand's
        // whole surface, so the part is kept as it came.
        CObject3D* merged = result->CreateWeldedMergedCopy(&context.workDone, context.workLimit);
        if (merged) {
            FreeObject(result);
            result = merged;
        }
    }
    booleanWork = context.workDone;
    if (context.WorkExceeded()) {
        for (CObject3D*& result : results) {
            FreeObject(result);
            result = nullptr;
        }
        char what[160];
        snprintf(what, sizeof what,
                 "a boolean of %d by %d faces is beyond the work limit (%lld steps for all booleans) at",
                 a->faceCount, b->faceCount, g_ModellingScriptLimits.booleanWork);
        Fail(what, statement.c_str());
        return;
    }
    const int slots[2] = {slot1, slot2};
    for (int i = 0; i < 2; i++) Replace(slots[i], results[i]);
}

void ScriptRun::ObjectOperation(const std::string& targetWord, int operation, const std::string& operationWord)
{
    const int targetCode = ParseScriptRegister(targetWord.c_str());
    if (operation == SCRIPT_OP_BOOLEEN) {
        Boolean(targetCode, targetWord + " " + operationWord);
        return;
    }
    const bool isObject = targetCode == SCRIPT_NO_REGISTER || (targetCode >= SCRIPT_OBJ1 && targetCode <= SCRIPT_OBJ4);
    if (!isObject) {
        Fail("not an object:", (targetWord + " " + operationWord).c_str());
        return;
    }
    const int slot = targetCode == SCRIPT_NO_REGISTER ? CURRENT_SLOT : targetCode;
    CObject3D* target = objects[slot];

    switch (operation) {
    case SCRIPT_OP_CUBE: {
        const float x = Float(), y = Float(), z = Float();
        if (failed)
            return;
        CObject3D* made = new CObject3D();
        made->MakeCube(x, y, z);
        Replace(slot, made);
        return;
    }
    case SCRIPT_OP_SPHERE: {
        const float r = Float();
        const int n = Int();
        if (failed || !FitsLimit(2.0 * n * ((double)n - 1.0), operationWord))
            return;
        // One segment would write its pole triangles before the start of the face array.
        if (n == 1) {
            Fail("a sphere needs other than 1 segment at", operationWord.c_str());
            return;
        }
        CObject3D* made = new CObject3D();
        made->MakeSphere(r, n);
        Replace(slot, made);
        return;
    }
    case SCRIPT_OP_PLANE: {
        const float s = Float();
        if (failed)
            return;
        CObject3D* made = new CObject3D();
        made->MakePlane(s);
        Replace(slot, made);
        return;
    }
    case SCRIPT_OP_CYLINDER: {
        const float h = Float();
        const float r = Float();
        const int n = Int();
        if (failed || !FitsLimit(4.0 * n, operationWord))
            return;
        // From -2 segments down the vertex array would be empty, and the cap centres are
        // written into it all the same.
        if (n < -1) {
            Fail("a cylinder needs at least -1 segments at", operationWord.c_str());
            return;
        }
        CObject3D* made = new CObject3D();
        made->MakeCylinder(h, r, n);
        Replace(slot, made);
        return;
    }
    case SCRIPT_OP_CENTER:
        if (target)
            target->CenterOnCentroid();
        return;
    case SCRIPT_OP_INVERSE:
        if (target)
            Replace(slot, target->CreateInvertedCopy());
        return;
    case SCRIPT_OP_TESSELATE:
    case SCRIPT_OP_TESSELATE_SELECTED: {
        const int tag = operation == SCRIPT_OP_TESSELATE_SELECTED ? Int() : 0;
        if (failed || !target)
            return;
        // A subdivided face becomes four.
        long long split = 0;
        for (int f = 0; f < target->faceCount; f++)
            split += operation == SCRIPT_OP_TESSELATE || (int)target->faces[f].tag == tag;
        if (!FitsLimit((double)target->faceCount + 3.0 * (double)split, operationWord))
            return;
        Replace(slot, operation == SCRIPT_OP_TESSELATE ? target->CreateSubdividedCopy()
                                                       : target->CreateSubdividedCopyByTag(tag));
        return;
    }
    case SCRIPT_OP_DUPLICATE: {
        const int source = ObjectSlot();
        if (!failed && objects[source])
            Replace(slot, objects[source]->Clone());
        return;
    }
    case SCRIPT_OP_ADD: {
        const int first = ObjectSlot();
        const int second = ObjectSlot();
        if (failed)
            return;
        if (!joiner)
            joiner = std::make_unique<CMeshBuilder>();
        joiner->Reset();
        for (const int operand : {first, second}) {
            if (!objects[operand])
                continue;
            objects[operand]->TransformByPose();
            if (!joiner->AppendObject(*objects[operand])) {
                Fail("the joined object would be too large at", operationWord.c_str());
                return;
            }
        }
        Replace(slot, joiner->BuildObject());
        return;
    }
    case SCRIPT_OP_DUPLICATE_SELECTED: {
        const int source = ObjectSlot();
        const int tag = Int();
        if (failed || !objects[source])
            return;
        // With no face of the tag the target becomes an empty object.
        if (CObject3D* extracted = objects[source]->ExtractFacesByTag(tag))
            Replace(slot, extracted);
        return;
    }
    case SCRIPT_OP_TAG_NT: {
        const int material = Int();
        if (failed || !target)
            return;
        for (int f = 0; f < target->faceCount; f++)
            if (target->faces[f].material == material)
                target->faces[f].tag = 0;
        return;
    }
    case SCRIPT_OP_POS:
    case SCRIPT_OP_ROT: {
        const float x = Float(), y = Float(), z = Float();
        if (failed || !target)
            return;
        (operation == SCRIPT_OP_POS ? target->position : target->rotation) = Vector3{x, y, z};
        return;
    }
    case SCRIPT_OP_RESET:
        if (target)
            for (int f = 0; f < target->faceCount; f++) target->faces[f].tag = 0;
        return;
    case SCRIPT_OP_TEXTURE: {
        const int material = Int();
        if (!failed && target)
            target->SetMaterial((int16_t)material);
        return;
    }
    case SCRIPT_OP_NORMALIZE:
        if (target)
            Replace(slot, target->CreateSpherizedCopy());
        return;
    case SCRIPT_OP_DIFFUSE:
        Diffuse(target);
        return;
    default:
        fprintf(stderr, "modelling script: \"%s\" is no operation on an object; ignored\n", operationWord.c_str());
        return;
    }
}

} // namespace

int CMeshBuilder::RunModellingScript(const char* text, CObject3D* input1, CObject3D* input2, CObject3D* input3)
{
    ScriptRun run{};
    run.text = text ? text : "";
    CObject3D* const inputs[3] = {input1, input2, input3};
    for (int i = 0; i < 3; i++) run.objects[i] = inputs[i] ? inputs[i]->Clone() : nullptr;
    for (auto& colour : run.colours) colour[0] = colour[1] = colour[2] = 1.0f;

    for (;;) {
        const std::string first = run.Word();
        if (run.failed || ParseScriptOperation(first.c_str()) == SCRIPT_OP_END)
            break;
        const int target = ParseScriptRegister(first.c_str());
        const std::string second = run.Word();
        if (run.failed)
            break;
        if (target >= SCRIPT_A0 && target <= SCRIPT_A3) {
            run.Arithmetic(target, ParseScriptOperation(second.c_str()));
        } else if (target >= SCRIPT_RGB0 && target <= SCRIPT_RGB3) {
            // The operation word is the red value.
            float* colour = run.colours[target - SCRIPT_RGB0];
            const float r = run.FloatOf(second), g = run.Float(), b = run.Float();
            if (!run.failed) {
                colour[0] = r;
                colour[1] = g;
                colour[2] = b;
            }
        } else {
            run.ObjectOperation(first, ParseScriptOperation(second.c_str()), second);
        }
        if (run.failed)
            break;
    }

    CObject3D* result = run.failed ? nullptr : run.objects[CURRENT_SLOT];
    int appended = 1;
    if (result) {
        result->TransformByPose();
        appended = AppendObject(*result) ? 1 : 0;
    }
    run.FreeAll();
    return run.failed ? 0 : appended;
}

int CMeshBuilder::RunModellingScript(const char* text) { return RunModellingScript(text, nullptr, nullptr, nullptr); }

int CMeshBuilder::RunModellingScript(const char* text, CObject3D* input1)
{
    return RunModellingScript(text, input1, nullptr, nullptr);
}

int CMeshBuilder::RunModellingScript(const char* text, CObject3D* input1, CObject3D* input2)
{
    return RunModellingScript(text, input1, input2, nullptr);
}
