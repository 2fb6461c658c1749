#pragma once

// One bare mesh in the "3Dv1.0" layout: magic, version, vertex and face counts, vertices of
// x, y, z, u, v and faces of three vertex indices, all little-endian.

#include <cstddef>
#include <cstdint>

struct CObject3D;

// A new mesh owned by the caller, with smooth normals, white vertices and faces without
// attributes; null when the file does not open (silently) or is damaged (one line on stderr).
CObject3D* LoadSimpleMesh(const char* path);
// The same from bytes in memory; `name` only labels the message.
CObject3D* ReadSimpleMesh(const uint8_t* data, size_t size, const char* name);
// Writes the mesh (whole or not at all); 0 on success, -1 when the file could not be written.
int SaveSimpleMesh(const CObject3D& mesh, const char* path);
