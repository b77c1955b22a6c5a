// The part of DetourCrowd's interface the shared nav files use, for the browser build. The crowd
// lives in the navigation module; each agent here is a copy of the fields our code reads and
// writes: the bridge refreshes every live agent's copy after each crowd update (into buffers
// allocated once), and an agent taken with getEditableAgent is written back before the next
// update or query that reads it.
#pragma once

#include "DetourNavMeshQuery.h"

typedef unsigned int dtPathQueueRef;
static const dtPathQueueRef DT_PATHQ_INVALID = 0;

static const int DT_CROWDAGENT_MAX_CORNERS = 4;
static const int DT_CROWDAGENT_MAX_NEIGHBOURS = 6;

enum CrowdAgentState {
  DT_CROWDAGENT_STATE_INVALID,
  DT_CROWDAGENT_STATE_WALKING,
  DT_CROWDAGENT_STATE_OFFMESH,
};

enum MoveRequestState {
  DT_CROWDAGENT_TARGET_NONE = 0,
  DT_CROWDAGENT_TARGET_FAILED,
  DT_CROWDAGENT_TARGET_VALID,
  DT_CROWDAGENT_TARGET_REQUESTING,
  DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE,
  DT_CROWDAGENT_TARGET_WAITING_FOR_PATH,
  DT_CROWDAGENT_TARGET_VELOCITY,
};

enum UpdateFlags {
  DT_CROWD_ANTICIPATE_TURNS = 1,
  DT_CROWD_OBSTACLE_AVOIDANCE = 2,
  DT_CROWD_SEPARATION = 4,
  DT_CROWD_OPTIMIZE_VIS = 8,
  DT_CROWD_OPTIMIZE_TOPO = 16,
};

struct dtCrowdAgentParams {
  float radius;
  float height;
  float maxAcceleration;
  float maxSpeed;
  float collisionQueryRange;
  float pathOptimizationRange;
  float separationWeight;
  unsigned char updateFlags;
  unsigned char obstacleAvoidanceType;
  unsigned char queryFilterType;
  void* userData;
};

struct dtObstacleAvoidanceParams {
  float velBias;
  float weightDesVel;
  float weightCurVel;
  float weightSide;
  float weightToi;
  float horizTime;
  unsigned char gridSize;
  unsigned char adaptiveDivs;
  unsigned char adaptiveRings;
  unsigned char adaptiveDepth;
};

// The corridor as our code sees it: its first polygon, position and target and its length (read
// with the agent), its polygons (fetched when asked for), and a reset or a whole new corridor to
// be sent with the agent's edits.
class dtPathCorridor {
 public:
  void reset(dtPolyRef ref, const float* pos);
  dtPolyRef getFirstPoly() const { return firstPoly; }
  const float* getPos() const { return pos; }
  const float* getTarget() const { return target; }
  int getPathCount() const { return pathCount; }
  // Valid until the next getPath of any agent.
  const dtPolyRef* getPath() const;
  void setCorridor(const float* target, const dtPolyRef* polys, int npath);

  // Filled by the crowd (detour_web.cpp).
  int crowd = 0, index = -1;
  dtPolyRef firstPoly = 0;
  float pos[3] = {0.0f, 0.0f, 0.0f};
  float target[3] = {0.0f, 0.0f, 0.0f};
  int pathCount = 0;
  bool resetPending = false;
  float resetPos[3] = {0.0f, 0.0f, 0.0f};
  dtPolyRef resetRef = 0;
  int setPending = 0;  // polygons of a pending setCorridor (in `pending`), 0: none
  float pendingTarget[3] = {0.0f, 0.0f, 0.0f};
  dtPolyRef* pending = nullptr;  // kMaxCorridor polygons, allocated with the first setCorridor
};

// The local boundary (the walls near the agent) stays in the module. Our copy names whose
// boundary it is, so that copying it byte for byte (as carrying an agent over to a bigger crowd
// does) tells the bridge to copy the module's boundary across as well.
class dtLocalBoundary {
 public:
  void reset() { resetPending = true; }

  int crowd = 0, index = -1;  // whose boundary this is (set by the crowd)
  bool resetPending = false;
};

struct dtCrowdNeighbour {
  int idx;
  float dist;
};

struct dtCrowdAgent {
  bool active;
  unsigned char state;
  bool partial;
  dtPathCorridor corridor;
  dtLocalBoundary boundary;
  float topologyOptTime;
  dtCrowdNeighbour neis[DT_CROWDAGENT_MAX_NEIGHBOURS];
  int nneis;
  float desiredSpeed;
  float npos[3];
  float disp[3];
  float dvel[3];
  float nvel[3];
  float vel[3];
  dtCrowdAgentParams params;
  float cornerVerts[DT_CROWDAGENT_MAX_CORNERS * 3];
  unsigned char cornerFlags[DT_CROWDAGENT_MAX_CORNERS];
  dtPolyRef cornerPolys[DT_CROWDAGENT_MAX_CORNERS];
  int ncorners;
  unsigned char targetState;
  dtPolyRef targetRef;
  float targetPos[3];
  dtPathQueueRef targetPathqRef;
  bool targetReplan;
  float targetReplanTime;
};

struct dtCrowdAgentDebugInfo;

class dtCrowd {
 public:
  dtCrowd();
  ~dtCrowd();
  dtCrowd(const dtCrowd&) = delete;
  dtCrowd& operator=(const dtCrowd&) = delete;

  bool init(int maxAgents, float maxAgentRadius, dtNavMesh* nav);
  void setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params);
  const dtObstacleAvoidanceParams* getObstacleAvoidanceParams(int idx) const;
  const dtCrowdAgent* getAgent(int idx);
  dtCrowdAgent* getEditableAgent(int idx);
  int addAgent(const float* pos, const dtCrowdAgentParams* params);
  void updateAgentParameters(int idx, const dtCrowdAgentParams* params);
  void removeAgent(int idx);
  bool requestMoveTarget(int idx, dtPolyRef ref, const float* pos);
  bool resetMoveTarget(int idx);
  void update(float dt, dtCrowdAgentDebugInfo* debug);
  dtQueryFilter* getEditableFilter(int i);
  int handle() const { return handle_; }

 private:
  void Pull(int idx);  // the module's agent into our copy
  void Push(int idx);  // our copy's edits into the module's agent
  void PushEdited();   // every agent edited since the last push

  int handle_ = 0;
  int maxAgents_ = 0;
  dtCrowdAgent* agents_ = nullptr;
  bool* edited_ = nullptr;
  dtQueryFilter* filter_ = nullptr;
  mutable dtObstacleAvoidanceParams avoidance_{};
};

dtCrowd* dtAllocCrowd();
void dtFreeCrowd(dtCrowd* crowd);
