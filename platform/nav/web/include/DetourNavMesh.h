// The part of Detour's mesh interface the shared mesh build uses, for the browser build: the
// mesh itself lives in the navigation module's heap, and this class holds its handle there.
#pragma once

typedef unsigned int dtPolyRef;
typedef unsigned int dtTileRef;
typedef unsigned int dtStatus;

static const unsigned int DT_FAILURE = 1u << 31;
static const unsigned int DT_SUCCESS = 1u << 30;
static const int DT_VERTS_PER_POLYGON = 6;
static const int DT_TILE_FREE_DATA = 0x01;

inline bool dtStatusSucceed(dtStatus status) {
  return (status & DT_SUCCESS) != 0;
}
inline bool dtStatusFailed(dtStatus status) {
  return (status & DT_FAILURE) != 0;
}

struct dtNavMeshParams {
  float orig[3];
  float tileWidth;
  float tileHeight;
  int maxTiles;
  int maxPolys;
};

class dtNavMesh {
 public:
  dtNavMesh();
  ~dtNavMesh();
  dtNavMesh(const dtNavMesh&) = delete;
  dtNavMesh& operator=(const dtNavMesh&) = delete;

  dtStatus init(const dtNavMeshParams* params);
  // Copies the tile into the module's mesh; with DT_TILE_FREE_DATA our copy is freed here.
  dtStatus addTile(unsigned char* data, int dataSize, int flags, dtTileRef lastRef,
                   dtTileRef* result);
  bool isValidPolyRef(dtPolyRef ref) const;
  int handle() const { return handle_; }  // the bridge's number for the mesh; 0 before init

 private:
  int handle_ = 0;
};

dtNavMesh* dtAllocNavMesh();
void dtFreeNavMesh(dtNavMesh* navmesh);
