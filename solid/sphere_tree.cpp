#include "solid/sphere_tree.h"

#include "platform/file_paths.h"
#include "platform/saved_file.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The file holds the node records as they lie in memory, little-endian.
static_assert(std::endian::native == std::endian::little);

static const char SPHERE_FILE_MAGIC[8] = {'B', 'A', 'L', 'L', 'S', 'v', '1', '\0'};
static constexpr int SPHERE_FILE_HEADER = 16;

// Partners and parents farther apart than this are never joined by the distance rules.
static constexpr double SPHERE_JOIN_LIMIT = 10000.0;

CSphereTree::~CSphereTree() { free(nodes); }

int CSphereTree::Load(float scale, const char* path)
{
    FILE* file = OpenDataFile(path, "rb");
    if (!file)
        return 0;
    unsigned char header[SPHERE_FILE_HEADER];
    int32_t fileCount = 0;
    // The magic and the stored value (bytes 12 to 15) are read past: the tree keeps its own value.
    const bool headerRead = fread(header, 1, sizeof header, file) == sizeof header;
    if (headerRead)
        memcpy(&fileCount, header + 8, 4);
    const char* fault = nullptr;
    if (!headerRead)
        fault = "shorter than its header";
    else if (fileCount < 0 || fileCount > SPHERE_TREE_MAX_NODES)
        fault = "node count out of range";

    SphereNode* read = nullptr;
    if (!fault && fileCount > 0) {
        read = (SphereNode*)malloc((size_t)fileCount * sizeof(SphereNode));
        if (!read)
            fault = "out of memory";
        else if (fread(read, sizeof(SphereNode), (size_t)fileCount, file) != (size_t)fileCount)
            fault = "shorter than its node count";
    }
    fclose(file);

    // A child index outside the tree would send a walk of the tree out of the array.
    for (int i = 0; !fault && i < fileCount; i++)
        for (int k = 0; k < 3; k++)
            if (read[i].child[k] < -1 || read[i].child[k] >= fileCount)
                fault = "child index outside the tree";
    if (fault) {
        fprintf(stderr, "sphere tree: %s: %s\n", path, fault);
        free(read);
        return 0;
    }

    for (int i = 0; i < fileCount; i++) {
        read[i].x *= scale;
        read[i].y *= scale;
        read[i].z *= scale;
        read[i].radius *= scale;
    }
    free(nodes);
    nodes = read;
    count = fileCount;
    return 1;
}

int CSphereTree::Save(const char* path) const
{
    if (count < 0 || count > SPHERE_TREE_MAX_NODES || (count > 0 && !nodes)) {
        fprintf(stderr, "sphere tree: %s: nothing valid to save (count %d)\n", path, count);
        return 0;
    }
    SavedFile save;
    FILE* file = SavedFileBegin(&save, path);
    if (!file) {
        ReportFailedSave(save);
        return 0;
    }
    const int32_t fileCount = count;
    const bool written = fwrite(SPHERE_FILE_MAGIC, 1, sizeof SPHERE_FILE_MAGIC, file) == sizeof SPHERE_FILE_MAGIC &&
                         fwrite(&fileCount, 4, 1, file) == 1 && fwrite(&value, 4, 1, file) == 1 &&
                         (count == 0 || fwrite(nodes, sizeof(SphereNode), (size_t)count, file) == (size_t)count);
    if (!written) SavedFileAbort(&save);
    if (!written || SavedFileCommit(&save) != 1) {
        ReportFailedSave(save);
        return 0;
    }
    return 1;
}

static double NodeDistance(const SphereNode& a, const SphereNode& b)
{
    const double dx = (double)b.x - a.x, dy = (double)b.y - a.y, dz = (double)b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Centre and radius of a sphere holding both: the two far points along the line of centres,
// their midpoint as centre; spheres at one centre keep that centre.
static void EncloseSpheres(const SphereNode& a, const SphereNode& b, SphereNode& out)
{
    double u[3] = {(double)b.x - a.x, (double)b.y - a.y, (double)b.z - a.z};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (length > 0.0)
        for (double& c : u) c /= length;
    const double ca[3] = {a.x, a.y, a.z}, cb[3] = {b.x, b.y, b.z};
    double centre[3], da = 0.0, db = 0.0;
    for (int k = 0; k < 3; k++) {
        centre[k] = ((ca[k] - a.radius * u[k]) + (cb[k] + b.radius * u[k])) / 2.0;
        da += (ca[k] - centre[k]) * (ca[k] - centre[k]);
        db += (cb[k] - centre[k]) * (cb[k] - centre[k]);
    }
    double radius = std::sqrt(da) + a.radius;
    radius = std::max(radius, std::sqrt(db) + b.radius);
    out.x = (float)centre[0];
    out.y = (float)centre[1];
    out.z = (float)centre[2];
    out.radius = (float)std::max(radius, 0.0);
}

static void StartParent(SphereNode& parent, int a, int b)
{
    parent.child[0] = (int16_t)a;
    parent.child[1] = (int16_t)b;
    parent.child[2] = -1;
    parent.level = 0;
    memset(parent.reserved, 0, sizeof parent.reserved);
}

// The unmerged node of [first, end) nearest to j, other than j, within the limits when asked;
// the earliest wins a tie. -1 when there is none.
static int FindPartner(const SphereNode* nodes, int first, int end, int j, bool limited)
{
    int best = -1;
    double bestDistance = 0.0;
    for (int k = first; k < end; k++) {
        if (k == j || nodes[k].level != 0)
            continue;
        const double d = NodeDistance(nodes[j], nodes[k]);
        if (limited && !(d < SPHERE_JOIN_LIMIT && d < 2.0 * ((double)nodes[j].radius + nodes[k].radius)))
            continue;
        if (best < 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

// The parent of [from, to) with a free third child nearest to j (within the limit when asked).
static int FindOpenParent(const SphereNode* nodes, int from, int to, int j, bool limited)
{
    int best = -1;
    double bestDistance = 0.0;
    for (int p = from; p < to; p++) {
        if (nodes[p].child[2] != -1)
            continue;
        const double d = NodeDistance(nodes[j], nodes[p]);
        if (limited && !(d < SPHERE_JOIN_LIMIT))
            continue;
        if (best < 0 || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

int CSphereTree::BuildLevel(int first, int level)
{
    const int end = count;
    if (first < 0 || first > end || (end > 0 && !nodes)) {
        fprintf(stderr, "sphere tree: no nodes from %d to %d to build on\n", first, end);
        return -1;
    }
    // A pass appends at most one parent per node of the range, plus a root.
    const int needed = end + (end - first) + 1;
    if (needed > SPHERE_TREE_MAX_NODES) {
        fprintf(stderr, "sphere tree: %d nodes are too many for 16-bit child indices\n", end);
        return -1;
    }
    SphereNode* grown = (SphereNode*)realloc(nodes, (size_t)needed * sizeof(SphereNode));
    if (!grown) {
        fprintf(stderr, "sphere tree: out of memory for %d nodes\n", needed);
        return -1;
    }
    nodes = grown;

    int live[3];
    int liveCount = 0;
    for (int i = first; i < end; i++) {
        if (nodes[i].level != 0)
            continue;
        if (nodes[i].radius > 0.0f) {
            if (liveCount < 3)
                live[liveCount] = i;
            liveCount++;
        } else {
            nodes[i].level = SPHERE_NODE_DROPPED;
        }
    }

    if (liveCount >= 4) {
        for (int j = first; j < end; j++) {
            if (nodes[j].level != 0)
                continue;
            // Nearest partner, else an open parent of this pass, both within the distance
            // rules. A node far from everything is still joined: to its nearest unmerged
            // node, else to the nearest open parent, else it is carried up alone, so every
            // pass leaves fewer nodes and the build ends.
            int partner = FindPartner(nodes, first, end, j, true);
            int parent = partner < 0 ? FindOpenParent(nodes, end, count, j, true) : -1;
            if (partner < 0 && parent < 0) {
                partner = FindPartner(nodes, first, end, j, false);
                if (partner < 0)
                    parent = FindOpenParent(nodes, end, count, j, false);
            }
            if (partner >= 0) {
                SphereNode& made = nodes[count];
                EncloseSpheres(nodes[j], nodes[partner], made);
                StartParent(made, j, partner);
                count++;
                nodes[partner].level = (uint8_t)level;
            } else if (parent >= 0) {
                SphereNode& joined = nodes[parent];
                joined.child[2] = (int16_t)j;
                EncloseSpheres(nodes[j], joined, joined);
                joined.level = 0;
            } else {
                SphereNode& made = nodes[count];
                made = nodes[j];
                StartParent(made, j, -1);
                count++;
            }
            nodes[j].level = (uint8_t)level;
        }
        return BuildLevel(end, level + 1);
    }

    // The top is built from the live nodes themselves, not from the nodes at first, first + 1
    // and first + 2: with a dropped leaf among those the root would hang a dropped node under
    // it, miss a live one, and (with none live) name children past the end of the tree.
    if (liveCount == 1) {
        nodes[live[0]].level = SPHERE_NODE_DROPPED;
        return level + 1;
    }

    // Two, three or no live nodes: one root over them at the end of the array.
    SphereNode root{};
    if (liveCount == 2) {
        EncloseSpheres(nodes[live[0]], nodes[live[1]], root);
    } else if (liveCount == 3) {
        double sum[3] = {0.0, 0.0, 0.0}, weight = 0.0;
        for (int i = 0; i < 3; i++) {
            const SphereNode& n = nodes[live[i]];
            sum[0] += (double)n.radius * n.x;
            sum[1] += (double)n.radius * n.y;
            sum[2] += (double)n.radius * n.z;
            weight += n.radius;
        }
        root.x = (float)(sum[0] / weight);
        root.y = (float)(sum[1] / weight);
        root.z = (float)(sum[2] / weight);
    }
    double radius = 0.0;
    for (int i = 0; i < liveCount; i++)
        radius = std::max(radius, NodeDistance(root, nodes[live[i]]) + nodes[live[i]].radius);
    root.radius = (float)radius;
    for (int k = 0; k < 3; k++)
        root.child[k] = (int16_t)(k < liveCount ? live[k] : -1);
    root.level = (uint8_t)(level + 1);
    for (int i = first; i < end; i++)
        if (nodes[i].level == 0)
            nodes[i].level = (uint8_t)level;
    nodes[end] = root;
    count = end + 1;
    return level + 1;
}
