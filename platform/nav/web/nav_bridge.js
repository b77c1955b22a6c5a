// The browser's Recast/Detour: our nav code's calls (include/*.h, detour_web.cpp) forwarded to the
// npm navigation module's wasm, which has its own heap. Whoever starts our module hands the
// navigation module in first, already initialised (its init is asynchronous):
//   Module.cbRecast = await RecastFactory();   (the default export of recast-navigation.wasm.js)
// Handles are indices into one table; 0 is "none". Arrays cross between the two heaps by copy.
mergeInto(LibraryManager.library, {
  $CBNAV: {
    objects: [null],
    dying: [],
    R: null,
    api: null,
    module: function () {
      if (!CBNAV.R) {
        CBNAV.R = Module['cbRecast'] || globalThis['cbRecast'];
        if (!CBNAV.R) throw new Error('the navigation module was not loaded before the game');
        CBNAV.api = {
          recast: new CBNAV.R.Recast(),
          builder: new CBNAV.R.DetourNavMeshBuilder(),
          detour: new CBNAV.R.Detour(),
        };
      }
      return CBNAV.R;
    },
    add: function (object) {
      CBNAV.objects.push(object);
      return CBNAV.objects.length - 1;
    },
    // Points handed to the module: four arrays reused in turn (a call takes at most three), so a
    // frame's queries allocate nothing on the JS side.
    points: [[0, 0, 0], [0, 0, 0], [0, 0, 0], [0, 0, 0]],
    nextPoint: 0,
    vec: function (ptr) {
      const v = CBNAV.points[CBNAV.nextPoint];
      CBNAV.nextPoint = (CBNAV.nextPoint + 1) & 3;
      v[0] = HEAPF32[ptr >> 2];
      v[1] = HEAPF32[(ptr >> 2) + 1];
      v[2] = HEAPF32[(ptr >> 2) + 2];
      return v;
    },
    setVec: function (ptr, v) {
      HEAPF32[ptr >> 2] = v.x;
      HEAPF32[(ptr >> 2) + 1] = v.y;
      HEAPF32[(ptr >> 2) + 2] = v.z;
    },
    // A module array filled from our heap: kind is 'Float', 'Int', 'UnsignedChar', 'UnsignedInt'.
    // Into `reuse` when given (one of refs()' arrays), else a new one the caller destroys.
    array: function (kind, ptr, count, reuse) {
      const R = CBNAV.module();
      const a = reuse || new R[kind + 'Array']();
      a.resize(count);
      if (count > 0 && ptr) {
        const bytes = count * (kind === 'UnsignedChar' ? 1 : 4);
        R.HEAPU8.set(HEAPU8.subarray(ptr, ptr + bytes), a.getDataPointer());
      }
      return a;
    },
    // A module array's first `count` elements back into our heap at ptr.
    copyBack: function (a, kind, ptr, count) {
      if (count <= 0) return;
      const R = CBNAV.module();
      const bytes = count * (kind === 'UnsignedChar' ? 1 : 4);
      const from = a.getDataPointer();
      HEAPU8.set(R.HEAPU8.subarray(from, from + bytes), ptr);
    },
    scratch: null,
    refs: function () {
      const R = CBNAV.module();
      if (!CBNAV.scratch) {
        CBNAV.scratch = {
          uint: new R.UnsignedIntRef(),
          int: new R.IntRef(),
          bool: new R.BoolRef(),
          float: new R.FloatRef(),
          vec: new R.Vec3(),
          hit: new R.dtRaycastHit(),
          params: new R.dtCrowdAgentParams(),
          // Arrays the per-frame queries reuse (grown once, never shrunk by Detour's calls).
          path: new R.UnsignedIntArray(),
          polys: new R.UnsignedIntArray(),
          points: new R.FloatArray(),
          flags: new R.UnsignedCharArray(),
          refs: new R.UnsignedIntArray(),
        };
      }
      return CBNAV.scratch;
    },
  },

  // ---- The mesh ------------------------------------------------------------------------------
  cbnav_mesh_init__deps: ['$CBNAV'],
  cbnav_mesh_init: function (orig, tileWidth, tileHeight, maxTiles, maxPolys) {
    const R = CBNAV.module();
    const params = new R.dtNavMeshParams();
    for (let k = 0; k < 3; ++k) params.set_orig(k, HEAPF32[(orig >> 2) + k]);
    params.set_tileWidth(tileWidth);
    params.set_tileHeight(tileHeight);
    params.set_maxTiles(maxTiles);
    params.set_maxPolys(maxPolys);
    const mesh = new R.NavMesh();
    const ok = mesh.initTiled(params);
    R.destroy(params);
    if (!ok) {
      mesh.destroy();
      return 0;
    }
    return CBNAV.add({ mesh });
  },
  cbnav_mesh_add_tile__deps: ['$CBNAV'],
  cbnav_mesh_add_tile: function (handle, data, size) {
    const R = CBNAV.module();
    // The mesh takes the array's bytes for good (DT_TILE_FREE_DATA): the array must not free them.
    const a = CBNAV.array('UnsignedChar', data, size);
    const status = CBNAV.objects[handle].mesh.addTile(a, 1, 0, CBNAV.refs().uint);
    if ((status & 0x40000000) !== 0) {
      a.set_isView(true);
    }
    R.destroy(a);
    return status >>> 0;
  },
  cbnav_mesh_valid_ref__deps: ['$CBNAV'],
  cbnav_mesh_valid_ref: function (handle, ref) {
    return CBNAV.objects[handle].mesh.isValidPolyRef(ref >>> 0) ? 1 : 0;
  },
  cbnav_free__deps: ['$CBNAV'],
  cbnav_free: function (handle) {
    const o = CBNAV.objects[handle];
    if (!o) return;
    if (o.mesh) o.mesh.destroy();
    if (o.query) o.query.destroy();
    // A crowd goes at the next crowd update, not now: an agent carried over from it to a bigger
    // crowd may still have its boundary to copy (cbnav_agent_copy_boundary).
    if (o.crowd) {
      CBNAV.dying.push(handle);
      return;
    }
    if (o.filter && o.owned) CBNAV.R.destroy(o.filter);
    CBNAV.objects[handle] = null;
  },

  // ---- One tile, from boxes to Detour data (as navmesh_tile.cpp does natively) -----------------
  // cfg: the rcConfig of the tile (layout in include/Recast.h); boxes: per box [minx, miny, minz,
  // maxx, maxy, maxz, firstTriangle, obstacle, footprintCount, footprint[24]] as floats.
  // Returns the polygon count (0: no floor) or -1 with the stage's name in the error buffer; the
  // tile data is malloc'd in our heap and its pointer and size written to out[0], out[1].
  cbnav_build_tile__deps: ['$CBNAV', 'malloc'],
  cbnav_build_tile: function (cfgPtr, verts, nverts, tris, areas, boxes, nboxes, maxPolys, tx, tz, out, error, errorSize) {
    const R = CBNAV.module();
    const rc = CBNAV.api.recast;
    const i32 = (o) => HEAP32[(cfgPtr >> 2) + o];
    const f32 = (o) => HEAPF32[(cfgPtr >> 2) + o];
    const cfg = {
      width: i32(0), height: i32(1), tileSize: i32(2), borderSize: i32(3), cs: f32(4), ch: f32(5),
      bmin: [f32(6), f32(7), f32(8)], bmax: [f32(9), f32(10), f32(11)], walkableSlopeAngle: f32(12),
      walkableHeight: i32(13), walkableClimb: i32(14), walkableRadius: i32(15), maxEdgeLen: i32(16),
      maxSimplificationError: f32(17), minRegionArea: i32(18), mergeRegionArea: i32(19),
      maxVertsPerPoly: i32(20), detailSampleDist: f32(21), detailSampleMaxError: f32(22),
    };
    const ctx = new R.rcContext();
    const fail = (stage) => {
      stringToUTF8(stage, error, errorSize);
      return -1;
    };
    const vertices = CBNAV.array('Float', verts, nverts * 3);
    const solid = rc.allocHeightfield();
    const open = rc.allocCompactHeightfield();
    const contours = rc.allocContourSet();
    const polys = rc.allocPolyMesh();
    const detail = rc.allocPolyMeshDetail();
    const cleanup = () => {
      rc.freeHeightfield(solid);
      rc.freeCompactHeightfield(open);
      rc.freeContourSet(contours);
      rc.freePolyMesh(polys);
      rc.freePolyMeshDetail(detail);
      R.destroy(vertices);
      R.destroy(ctx);
    };
    const box = (b, k) => HEAPF32[(boxes >> 2) + b * 33 + k];
    const overlaps = (b) => box(b, 0) <= cfg.bmax[0] && box(b, 3) >= cfg.bmin[0] &&
                            box(b, 2) <= cfg.bmax[2] && box(b, 5) >= cfg.bmin[2];
    try {
      if (!rc.createHeightfield(ctx, solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        return fail('rasterising');
      }
      for (let b = 0; b < nboxes; ++b) {
        if (!overlaps(b)) continue;
        const first = box(b, 6);
        const t = CBNAV.array('Int', tris + first * 12, 36);
        const a = CBNAV.array('UnsignedChar', areas + first, 12);
        const ok = rc.rasterizeTriangles(ctx, vertices, nverts, t, a, 12, solid, cfg.walkableClimb);
        R.destroy(t);
        R.destroy(a);
        if (!ok) return fail('rasterising');
      }
      rc.filterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, solid);
      rc.filterWalkableLowHeightSpans(ctx, cfg.walkableHeight, solid);
      if (!rc.buildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, solid, open)) {
        return fail('partitioning');
      }
      for (let b = 0; b < nboxes; ++b) {
        if (!box(b, 7) || !overlaps(b)) continue;
        const count = box(b, 8);
        const footprint = CBNAV.array('Float', boxes + (b * 33 + 9) * 4, count * 3);
        rc.markConvexPolyArea(ctx, footprint, count, box(b, 1) - cfg.ch, box(b, 4) + cfg.ch, 0, open);
        R.destroy(footprint);
      }
      if (cfg.walkableRadius > 0 && !rc.erodeWalkableArea(ctx, cfg.walkableRadius, open)) return fail('partitioning');
      if (!rc.buildDistanceField(ctx, open)) return fail('partitioning');
      if (!rc.buildRegions(ctx, open, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return fail('partitioning');
      if (!rc.buildContours(ctx, open, cfg.maxSimplificationError, cfg.maxEdgeLen, contours, 1)) return fail('triangulating');
      if (contours.get_nconts() === 0) return 0;
      if (!rc.buildPolyMesh(ctx, contours, cfg.maxVertsPerPoly, polys)) return fail('triangulating');
      if (!rc.buildPolyMeshDetail(ctx, polys, open, cfg.detailSampleDist, cfg.detailSampleMaxError, detail)) {
        return fail('triangulating');
      }
      const npolys = polys.get_npolys();
      if (npolys === 0) return 0;
      if (npolys > maxPolys) return npolys;
      for (let i = 0; i < npolys; ++i) {
        if (polys.get_areas(i) === 63) polys.set_flags(i, 1);
      }
      const params = new R.dtNavMeshCreateParams();
      const builder = CBNAV.api.builder;
      builder.setPolyMeshCreateParams(params, polys);
      builder.setPolyMeshDetailCreateParams(params, detail);
      params.set_walkableHeight(cfg.walkableHeight * cfg.ch);
      params.set_walkableRadius(cfg.walkableRadius * cfg.cs);
      params.set_walkableClimb(cfg.walkableClimb * cfg.ch);
      params.set_tileX(tx);
      params.set_tileY(tz);
      params.set_cs(cfg.cs);
      params.set_ch(cfg.ch);
      params.set_buildBvTree(true);
      const result = builder.createNavMeshData(params);
      R.destroy(params);
      if (!result.get_success()) return fail('creating Detour data');
      const data = result.get_navMeshData();
      const size = data.get_size();
      const ptr = _malloc(size);
      CBNAV.copyBack(data, 'UnsignedChar', ptr, size);
      data.free();
      HEAP32[out >> 2] = ptr;
      HEAP32[(out >> 2) + 1] = size;
      return npolys;
    } finally {
      cleanup();
    }
  },
  // ---- Queries -------------------------------------------------------------------------------
  cbnav_filter_new__deps: ['$CBNAV'],
  cbnav_filter_new: function () {
    return CBNAV.add({ filter: new (CBNAV.module().dtQueryFilter)(), owned: true });
  },
  cbnav_filter_include__deps: ['$CBNAV'],
  cbnav_filter_include: function (handle, flags) {
    CBNAV.objects[handle].filter.setIncludeFlags(flags);
  },
  cbnav_query_new__deps: ['$CBNAV'],
  cbnav_query_new: function (meshHandle, maxNodes) {
    const R = CBNAV.module();
    const query = new R.NavMeshQuery();
    const status = query.init(CBNAV.objects[meshHandle].mesh, maxNodes) >>> 0;
    if ((status & 0x40000000) === 0) {
      query.destroy();
      return 0;
    }
    return CBNAV.add({ query });
  },
  cbnav_find_nearest__deps: ['$CBNAV'],
  cbnav_find_nearest: function (q, center, extents, filter, refOut, pointOut) {
    const s = CBNAV.refs();
    const status = CBNAV.objects[q].query.findNearestPoly(CBNAV.vec(center), CBNAV.vec(extents),
        CBNAV.objects[filter].filter, s.uint, s.vec, s.bool) >>> 0;
    HEAPU32[refOut >> 2] = s.uint.get_value();
    CBNAV.setVec(pointOut, s.vec);
    return status;
  },
  cbnav_find_path__deps: ['$CBNAV'],
  cbnav_find_path: function (q, startRef, endRef, startPos, endPos, filter, path, countOut, maxPath) {
    const polys = CBNAV.refs().polys;
    const status = CBNAV.objects[q].query.findPath(startRef >>> 0, endRef >>> 0, CBNAV.vec(startPos),
        CBNAV.vec(endPos), CBNAV.objects[filter].filter, polys, maxPath) >>> 0;
    const count = Math.min(polys.get_size(), maxPath);
    CBNAV.copyBack(polys, 'UnsignedInt', path, count);
    HEAP32[countOut >> 2] = count;
    return status;
  },
  cbnav_closest_point__deps: ['$CBNAV'],
  cbnav_closest_point: function (q, ref, pos, closestOut, overOut) {
    const s = CBNAV.refs();
    const status = CBNAV.objects[q].query.closestPointOnPoly(ref >>> 0, CBNAV.vec(pos), s.vec, s.bool) >>> 0;
    CBNAV.setVec(closestOut, s.vec);
    if (overOut) HEAPU8[overOut] = s.bool.get_value() ? 1 : 0;
    return status;
  },
  cbnav_straight_path__deps: ['$CBNAV'],
  cbnav_straight_path: function (q, startPos, endPos, path, pathSize, corners, flags, refs, countOut, maxCorners, options) {
    const s = CBNAV.refs();
    const polys = CBNAV.array('UnsignedInt', path, pathSize, s.path);
    const points = s.points, pointFlags = s.flags, pointRefs = s.refs;
    points.resize(maxCorners * 3);
    pointFlags.resize(maxCorners);
    pointRefs.resize(maxCorners);
    const status = CBNAV.objects[q].query.findStraightPath(CBNAV.vec(startPos), CBNAV.vec(endPos), polys,
        points, pointFlags, pointRefs, s.int, maxCorners, options) >>> 0;
    const count = s.int.get_value();
    HEAP32[countOut >> 2] = count;
    CBNAV.copyBack(points, 'Float', corners, count * 3);
    if (flags) CBNAV.copyBack(pointFlags, 'UnsignedChar', flags, count);
    if (refs) CBNAV.copyBack(pointRefs, 'UnsignedInt', refs, count);
    return status;
  },
  cbnav_move_along__deps: ['$CBNAV'],
  cbnav_move_along: function (q, startRef, startPos, endPos, filter, resultOut, visited, countOut, maxVisited) {
    const s = CBNAV.refs();
    const seen = s.polys;
    const status = CBNAV.objects[q].query.moveAlongSurface(startRef >>> 0, CBNAV.vec(startPos), CBNAV.vec(endPos),
        CBNAV.objects[filter].filter, s.vec, seen, maxVisited) >>> 0;
    CBNAV.setVec(resultOut, s.vec);
    const count = Math.min(seen.get_size(), maxVisited);
    CBNAV.copyBack(seen, 'UnsignedInt', visited, count);
    HEAP32[countOut >> 2] = count;
    return status;
  },
  cbnav_poly_height__deps: ['$CBNAV'],
  cbnav_poly_height: function (q, ref, pos, heightOut) {
    const s = CBNAV.refs();
    const status = CBNAV.objects[q].query.getPolyHeight(ref >>> 0, CBNAV.vec(pos), s.float) >>> 0;
    HEAPF32[heightOut >> 2] = s.float.get_value();
    return status;
  },
  cbnav_raycast__deps: ['$CBNAV'],
  cbnav_raycast: function (q, startRef, startPos, endPos, filter, tOut, normalOut, path, countOut, maxPath) {
    const s = CBNAV.refs();
    const hit = s.hit;
    hit.set_maxPath(0);
    const status = CBNAV.objects[q].query.raycast(startRef >>> 0, CBNAV.vec(startPos), CBNAV.vec(endPos),
        CBNAV.objects[filter].filter, 0, hit, 0) >>> 0;
    HEAPF32[tOut >> 2] = hit.get_t();
    for (let k = 0; k < 3; ++k) HEAPF32[(normalOut >> 2) + k] = hit.get_hitNormal(k);
    HEAP32[countOut >> 2] = 0;
    return status;
  },

  // ---- The crowd -----------------------------------------------------------------------------
  cbnav_crowd_new__deps: ['$CBNAV'],
  cbnav_crowd_new: function (maxAgents, maxRadius, meshHandle) {
    CBNAV.module();
    const crowd = CBNAV.api.detour.allocCrowd();
    if (!crowd.init(maxAgents, maxRadius, CBNAV.objects[meshHandle].mesh.getNavMesh())) {
      CBNAV.api.detour.freeCrowd(crowd);
      return 0;
    }
    return CBNAV.add({ crowd });
  },
  cbnav_crowd_filter__deps: ['$CBNAV'],
  cbnav_crowd_filter: function (c, i) {
    return CBNAV.add({ filter: CBNAV.objects[c].crowd.getEditableFilter(i), owned: false });
  },
  // Avoidance params as 6 floats then 4 bytes (include/DetourCrowd.h's layout).
  cbnav_crowd_avoidance__deps: ['$CBNAV'],
  cbnav_crowd_avoidance: function (c, idx, p, write) {
    const crowd = CBNAV.objects[c].crowd;
    const names = ['velBias', 'weightDesVel', 'weightCurVel', 'weightSide', 'weightToi', 'horizTime'];
    const bytes = ['gridSize', 'adaptiveDivs', 'adaptiveRings', 'adaptiveDepth'];
    if (write) {
      const params = new (CBNAV.module().dtObstacleAvoidanceParams)();
      names.forEach((n, k) => params['set_' + n](HEAPF32[(p >> 2) + k]));
      bytes.forEach((n, k) => params['set_' + n](HEAPU8[p + 24 + k]));
      crowd.setObstacleAvoidanceParams(idx, params);
      CBNAV.R.destroy(params);
    } else {
      const params = crowd.getObstacleAvoidanceParams(idx);
      names.forEach((n, k) => { HEAPF32[(p >> 2) + k] = params['get_' + n](); });
      bytes.forEach((n, k) => { HEAPU8[p + 24 + k] = params['get_' + n](); });
    }
  },
  $cbnavParams__deps: ['$CBNAV'],
  $cbnavParams: function (p) {
    const params = CBNAV.refs().params;
    const names = ['radius', 'height', 'maxAcceleration', 'maxSpeed', 'collisionQueryRange',
                   'pathOptimizationRange', 'separationWeight'];
    names.forEach((n, k) => params['set_' + n](HEAPF32[(p >> 2) + k]));
    params.set_updateFlags(HEAPU8[p + 28]);
    params.set_obstacleAvoidanceType(HEAPU8[p + 29]);
    params.set_queryFilterType(HEAPU8[p + 30]);
    return params;
  },
  cbnav_crowd_add__deps: ['$CBNAV', '$cbnavParams'],
  cbnav_crowd_add: function (c, pos, p) {
    return CBNAV.objects[c].crowd.addAgent(CBNAV.vec(pos), cbnavParams(p));
  },
  cbnav_crowd_params__deps: ['$CBNAV', '$cbnavParams'],
  cbnav_crowd_params: function (c, idx, p) {
    CBNAV.objects[c].crowd.updateAgentParameters(idx, cbnavParams(p));
  },
  cbnav_crowd_remove__deps: ['$CBNAV'],
  cbnav_crowd_remove: function (c, idx) {
    CBNAV.objects[c].crowd.removeAgent(idx);
  },
  cbnav_crowd_request__deps: ['$CBNAV'],
  cbnav_crowd_request: function (c, idx, ref, pos) {
    return CBNAV.objects[c].crowd.requestMoveTarget(idx, ref >>> 0, CBNAV.vec(pos)) ? 1 : 0;
  },
  cbnav_crowd_reset_target__deps: ['$CBNAV'],
  cbnav_crowd_reset_target: function (c, idx) {
    return CBNAV.objects[c].crowd.resetMoveTarget(idx) ? 1 : 0;
  },
  cbnav_crowd_update__deps: ['$CBNAV'],
  cbnav_crowd_update: function (c, dt) {
    while (CBNAV.dying.length) {
      const handle = CBNAV.dying.pop();
      CBNAV.api.detour.freeCrowd(CBNAV.objects[handle].crowd);
      CBNAV.objects[handle] = null;
    }
    CBNAV.objects[c].crowd.update(dt, null);
  },
  // The agent's state into our copy: the record of detour_web.cpp (AgentRecord), 4-byte fields:
  // 0 npos[3] 3 vel[3] 6 nvel[3] 9 dvel[3] 12 desiredSpeed 13 corners[12] 25 active 26 state
  // 27 targetState 28 ncorners 29 corridor's first polygon 30 targetRef 31 cornerFlags (4 bytes)
  // 32 nneis 33 neis[6] 39 disp[3] 42 topologyOptTime 43 targetReplanTime 44 targetPos[3]
  // 47 targetPathqRef 48 targetReplan 49 corridor pos[3] 52 corridor target[3] 55 path count.
  // The corridor (dtPathCorridor: pos[3], target[3], path pointer, path count, max path) is read
  // from the module's heap, which has no accessors for it.
  $cbnavCorridor__deps: ['$CBNAV'],
  $cbnavCorridor: function (a) {
    return CBNAV.R.getPointer(a.get_corridor()) >> 2;
  },
  cbnav_agent_pull__deps: ['$CBNAV', '$cbnavCorridor'],
  cbnav_agent_pull: function (c, idx, rec) {
    const R = CBNAV.R;
    const a = CBNAV.objects[c].crowd.getAgent(idx);
    const f = rec >> 2;
    for (let k = 0; k < 3; ++k) {
      HEAPF32[f + k] = a.get_npos(k);
      HEAPF32[f + 3 + k] = a.get_vel(k);
      HEAPF32[f + 6 + k] = a.get_nvel(k);
      HEAPF32[f + 9 + k] = a.get_dvel(k);
      HEAPF32[f + 39 + k] = a.get_disp(k);
      HEAPF32[f + 44 + k] = a.get_targetPos(k);
    }
    HEAPF32[f + 12] = a.get_desiredSpeed();
    const n = a.get_ncorners();
    for (let k = 0; k < n * 3; ++k) HEAPF32[f + 13 + k] = a.get_cornerVerts(k);
    HEAP32[f + 25] = a.get_active() ? 1 : 0;
    HEAP32[f + 26] = a.get_state();
    HEAP32[f + 27] = a.get_targetState();
    HEAP32[f + 28] = n;
    HEAPU32[f + 30] = a.get_targetRef();
    for (let k = 0; k < n; ++k) HEAPU8[rec + 31 * 4 + k] = a.get_cornerFlags(k);
    const neighbours = a.get_nneis();
    HEAP32[f + 32] = neighbours;
    for (let k = 0; k < neighbours; ++k) HEAP32[f + 33 + k] = a.get_neis(k).get_idx();
    HEAPF32[f + 42] = a.get_topologyOptTime();
    HEAPF32[f + 43] = a.get_targetReplanTime();
    HEAPU32[f + 47] = a.get_targetPathqRef();
    HEAP32[f + 48] = a.get_targetReplan() ? 1 : 0;
    const corridor = cbnavCorridor(a);
    for (let k = 0; k < 6; ++k) HEAPF32[f + 49 + k] = R.HEAPF32[corridor + k];
    const path = R.HEAPU32[corridor + 6];
    const npath = R.HEAP32[corridor + 7];
    HEAP32[f + 55] = npath;
    HEAPU32[f + 29] = npath > 0 ? R.HEAPU32[path >> 2] : 0;
  },
  // The corridor's polygons into our heap; returns how many.
  cbnav_agent_path__deps: ['$CBNAV', '$cbnavCorridor'],
  cbnav_agent_path: function (c, idx, out, max) {
    const R = CBNAV.R;
    const corridor = cbnavCorridor(CBNAV.objects[c].crowd.getAgent(idx));
    const path = R.HEAPU32[corridor + 6] >> 2;
    const npath = Math.min(R.HEAP32[corridor + 7], max);
    for (let k = 0; k < npath; ++k) HEAPU32[(out >> 2) + k] = R.HEAPU32[path + k];
    return npath;
  },
  // Our copy's edits back: the record's fields, then a corridor reset, a whole corridor
  // (setCorridor: target and polygons) and a boundary reset when asked.
  cbnav_agent_push__deps: ['$CBNAV', '$cbnavCorridor'],
  cbnav_agent_push: function (c, idx, rec, resetCorridor, corridorRef, corridorPos, setCount, setTarget, setPath, resetBoundary) {
    const R = CBNAV.R;
    const a = CBNAV.objects[c].crowd.getEditableAgent(idx);
    const f = rec >> 2;
    for (let k = 0; k < 3; ++k) {
      a.set_npos(k, HEAPF32[f + k]);
      a.set_vel(k, HEAPF32[f + 3 + k]);
      a.set_nvel(k, HEAPF32[f + 6 + k]);
      a.set_dvel(k, HEAPF32[f + 9 + k]);
      a.set_disp(k, HEAPF32[f + 39 + k]);
      a.set_targetPos(k, HEAPF32[f + 44 + k]);
    }
    a.set_desiredSpeed(HEAPF32[f + 12]);
    const n = HEAP32[f + 28];
    for (let k = 0; k < n * 3; ++k) a.set_cornerVerts(k, HEAPF32[f + 13 + k]);
    for (let k = 0; k < n; ++k) a.set_cornerFlags(k, HEAPU8[rec + 31 * 4 + k]);
    a.set_state(HEAP32[f + 26]);
    a.set_targetState(HEAP32[f + 27]);
    a.set_ncorners(n);
    a.set_targetRef(HEAPU32[f + 30]);
    a.set_nneis(HEAP32[f + 32]);
    a.set_topologyOptTime(HEAPF32[f + 42]);
    a.set_targetReplanTime(HEAPF32[f + 43]);
    a.set_targetPathqRef(HEAPU32[f + 47]);
    a.set_targetReplan(HEAP32[f + 48] !== 0);
    if (resetCorridor) a.get_corridor().reset(corridorRef >>> 0, CBNAV.vec(corridorPos));
    if (setCount > 0) {
      const corridor = cbnavCorridor(a);
      const path = R.HEAPU32[corridor + 6] >> 2;
      const count = Math.min(setCount, R.HEAP32[corridor + 8]);
      for (let k = 0; k < 3; ++k) R.HEAPF32[corridor + 3 + k] = HEAPF32[(setTarget >> 2) + k];
      for (let k = 0; k < count; ++k) R.HEAPU32[path + k] = HEAPU32[(setPath >> 2) + k];
      R.HEAP32[corridor + 7] = count;
    }
    if (resetBoundary) a.get_boundary().reset();
  },
  // Another agent's local boundary, byte for byte (dtLocalBoundary: center[3], 8 segments of 7
  // floats, a count, 16 polygons, a count: 308 bytes), checked once against the layout: the
  // agent's topologyOptTime follows its boundary.
  cbnav_agent_copy_boundary__deps: ['$CBNAV'],
  cbnav_agent_copy_boundary: function (c, idx, fromCrowd, fromIdx) {
    const R = CBNAV.R;
    const size = 308;
    const to = CBNAV.objects[c].crowd.getEditableAgent(idx);
    if (!CBNAV.boundaryChecked) {
      const kept = to.get_topologyOptTime();
      to.set_topologyOptTime(1234.5);
      const at = R.getPointer(to.get_boundary()) + size;
      const ok = R.HEAPF32[at >> 2] === 1234.5;
      to.set_topologyOptTime(kept);
      if (!ok) throw new Error('the navigation module\'s crowd agent is not laid out as expected');
      CBNAV.boundaryChecked = true;
    }
    const from = CBNAV.objects[fromCrowd].crowd.getAgent(fromIdx);
    const src = R.getPointer(from.get_boundary());
    R.HEAPU8.copyWithin(R.getPointer(to.get_boundary()), src, src + size);
  },
});
