// Keyframe gap filling, the object hierarchy that turns transforms into matrices, and skinning of
// meshes on the processor.
#include "models/model3d.h"

#include "mesh/object3d.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

// Matrices of an object by their place in the record.
enum {
    M_BASE = 0,
    M_NORMAL_BASE = 1,
    M_DRAW = 2,
    M_SKIN_DRAW = 3,
    M_POSITION2 = 4,
    M_ROTATION2 = 5,
    M_TRANSFORM1 = 6,
    M_ROTATION1 = 7,
    M_CHAIN = 8,
    M_BONE = 9,
    M_BONE_NORMAL = 10,
    M_INHERITED = 11,
};

constexpr int HIERARCHY_PASSES = 64;

Matrix4x4 RotationMatrix(const Quaternion& q)
{
    Matrix4x4 m;
    m.RotateQuaternion(q);
    return m;
}

Matrix4x4 TranslationMatrix(const Vector3& p)
{
    Matrix4x4 m;
    m.Translate(p.x, p.y, p.z);
    return m;
}

Matrix4x4 Inverse(const Matrix4x4& m)
{
    Matrix4x4 r;
    r.SetInverse(m);
    return r;
}

Matrix4x4 FlipYZ()
{
    Matrix4x4 m;
    m.SetDiagonal(1.0f, -1.0f, -1.0f, 1.0f);
    return m;
}

// Linear blend of two rotations component by component, renormalised. Opposite rotations
// (e = -b) blend through zero halfway, which has no direction to normalise: the start rotation
// stands there instead of a NaN quaternion.
Quaternion BlendRotations(Quaternion b, Quaternion e, float t)
{
    Quaternion q{b.w + t * (e.w - b.w), b.x + t * (e.x - b.x), b.y + t * (e.y - b.y), b.z + t * (e.z - b.z)};
    const float length = q.Length();
    if (!(length > 1e-20f) || !std::isfinite(length)) return b;
    q.Normalize();
    return q;
}

// Adds keys for the frames strictly between consecutive keys that have the part (`rotations`:
// the rotation, else the position), in list order.
void FillGaps(CModelObject& object, bool rotations)
{
    std::vector<ModelKey*> holders;
    for (ModelKey* k = object.keys.first; k != nullptr; k = k->next)
        if (rotations ? k->rotation != nullptr : k->position != nullptr) holders.push_back(k);
    std::unordered_map<int32_t, ModelKey*> byFrame;
    for (ModelKey* k = object.keys.last; k != nullptr; k = k->prev) byFrame[k->frame] = k;

    for (size_t i = 0; i + 1 < holders.size(); ++i) {
        const ModelKey& kb = *holders[i];
        const ModelKey& ke = *holders[i + 1];
        const int64_t b = kb.frame, e = ke.frame;
        if (b + 1 >= e) continue;
        if (object.keys.count + (e - b - 1) > MODEL_KEY_LIMIT) {
            fprintf(stderr, "CModelObject::FillKeyGaps: frames %lld to %lld would pass %d keys; gap left open\n",
                    (long long)b, (long long)e, MODEL_KEY_LIMIT);
            continue;
        }
        const float d = (float)(e - b);
        for (int64_t frame = b + 1; frame < e; ++frame) {
            ModelKey*& k = byFrame[(int32_t)frame];
            if (k == nullptr) k = object.keys.Append((int32_t)frame);
            const float t = (float)(frame - b);
            if (rotations) {
                if (k->rotation == nullptr) k->rotation = new Quaternion;
                *k->rotation = BlendRotations(*kb.rotation, *ke.rotation, t / d);
            } else {
                if (k->position == nullptr) k->position = new Vector3;
                const Vector3 pb = *kb.position, pe = *ke.position;
                const float s = 1.0f / d;
                *k->position = Vector3{pb.x + (pe.x - pb.x) * t * s, pb.y + (pe.y - pb.y) * t * s,
                                       pb.z + (pe.z - pb.z) * t * s};
            }
        }
    }
}

// A point with its translation: (p, 1) x m.
Vector3 Apply(const float p[3], const Matrix4x4& m)
{
    return TransformPoint(Vector3{p[0], p[1], p[2]}, m);
}

// Deforms a skinned mesh: each vertex is the weighted mean of its offsets carried by their
// bones' matrices. A vertex without weight keeps its own position and normal.
void SkinMesh(CModel3D& model, CModelObject& object)
{
    CObject3D& mesh = *object.mesh;
    const ModelBlendRecord* table = (const ModelBlendRecord*)mesh.skinInfluences;
    if (table == nullptr) return;
    for (int i = 0; i < mesh.vertexCount; ++i) {
        const ModelBlendRecord& b = table[i];
        Vertex3D& v = mesh.vertices[i];
        const Vector3 normal = v.normal;
        const float n[3] = {normal.x, normal.y, normal.z};
        float w = 0.0f;
        Vector3 p{0.0f, 0.0f, 0.0f}, q{0.0f, 0.0f, 0.0f};
        const int count = b.count < MODEL_INFLUENCE_LIMIT ? b.count : MODEL_INFLUENCE_LIMIT;
        for (int j = 0; j < count; ++j) {
            // A bone missing from the model is appended as an empty object: its identity
            // matrices move nothing, as an object at rest would.
            const CModelObject* bone = model.objects.GetOrAppend(b.boneKeys[j]);
            const Matrix4x4& position = bone->matrices[M_BONE];
            const Matrix4x4& normals = bone->matrices[M_BONE_NORMAL];
            const float wj = b.weights[j];
            p = p + Apply(b.offsets[j], position) * wj;
            q = q + Apply(n, normals) * wj;
            w += wj;
        }
        if (w == 0.0f || !std::isfinite(w)) {
            v.transformedPosition = v.position;
            v.transformedNormal = v.normal;
            continue;
        }
        const float s = 1.0f / w;
        v.transformedPosition = p * s;
        v.transformedNormal = q * s;
    }
}

} // namespace

void CModelObject::FillKeyGaps()
{
    if (keys.first == nullptr) return;
    FillGaps(*this, true);
    FillGaps(*this, false);
}

void CModel3D::FillAllKeyGaps()
{
    for (CModelObject* o = objects.first; o != nullptr; o = o->next) o->FillKeyGaps();
}

void CModel3D::UpdateHierarchy()
{
    for (CModelObject* o = objects.first; o != nullptr; o = o->next) {
        Matrix4x4* m = o->matrices;
        o->pass = 0;
        m[M_BASE].SetIdentity();
        m[M_NORMAL_BASE].SetIdentity();
        m[M_ROTATION1] = RotationMatrix(o->transform1.rotation);
        m[M_TRANSFORM1] = MultiplyMatrices(m[M_ROTATION1], TranslationMatrix(o->transform1.position));
        m[M_POSITION2] = TranslationMatrix(o->transform2.position);
        m[M_ROTATION2] = RotationMatrix(o->transform2.rotation);
        m[M_BONE].SetIdentity();
        m[M_BONE_NORMAL].SetIdentity();
    }

    // Parents are found by key, the first object with it; a missing parent is appended as an
    // empty object, which is completed from the next update on, so its children wait until then.
    std::unordered_map<int32_t, CModelObject*> byKey;
    for (CModelObject* o = objects.last; o != nullptr; o = o->prev) byKey[o->key] = o;
    const auto getOrAppend = [&](int32_t key) {
        CModelObject*& found = byKey[key];
        if (found == nullptr) found = objects.Append(key);
        return found;
    };

    for (int c = 0; c < HIERARCHY_PASSES; ++c) {
        for (CModelObject* o = objects.first; o != nullptr; o = o->next) {
            if (o->pass != 0) continue;
            Matrix4x4* m = o->matrices;
            if (c == 0) {
                if (o->id != 0 && o->id != -1) continue;
                m[M_INHERITED] = m[M_BASE];
                m[M_BONE] = m[M_BASE];
                m[M_CHAIN] = m[M_TRANSFORM1];
                m[M_BONE_NORMAL] = m[M_NORMAL_BASE];
                o->pass = 1;
                continue;
            }
            const CModelObject* parent = getOrAppend(o->id);
            if (parent->pass != c) continue;
            const Matrix4x4* pm = parent->matrices;
            m[M_INHERITED] = pm[M_INHERITED];
            if (o->flags & MODEL_OBJECT_POSITION_KEYS) {
                const Matrix4x4 local = MultiplyMatrices(m[M_ROTATION2], m[M_POSITION2]);
                m[M_BONE] = MultiplyMatrices(Inverse(local),
                                             MultiplyMatrices(m[M_BASE], MultiplyMatrices(local, pm[M_BONE])));
            } else {
                m[M_CHAIN] = MultiplyMatrices(m[M_TRANSFORM1], pm[M_CHAIN]);
                const Matrix4x4 inner = MultiplyMatrices(
                    Inverse(m[M_POSITION2]),
                    MultiplyMatrices(m[M_BASE], MultiplyMatrices(m[M_POSITION2], pm[M_BONE])));
                m[M_BONE] = MultiplyMatrices(m[M_CHAIN], inner);
            }
            o->pass = c + 1;
        }
    }

    for (CModelObject* o = objects.first; o != nullptr; o = o->next) {
        if (o->mesh == nullptr) continue;
        if (o->flags & MODEL_OBJECT_SKINNED) {
            SkinMesh(*this, *o);
            o->matrices[M_DRAW] = FlipYZ();
            o->matrices[M_SKIN_DRAW] = FlipYZ();
        } else {
            o->matrices[M_DRAW].AssignFlipYZ(o->matrices[M_CHAIN]);
        }
    }
}
