// Physics: colliders, rigid bodies and trigger zones. Include this for the whole module.
//
// For: the game's zones (who walked into what) and bodies moved by a velocity each physics step.
// Not for: collision response, forces, gravity, ray casts or contact points; nothing pushes
// anything apart. Colliders without a trigger still take part, as the other side of a zone.
// What it does implicitly: Collider and RigidBody register with the world's PhysicsSystem when
// they start or are enabled and leave when disabled, hidden or destroyed; the system runs in every
// fixed step (0.02 s) after FixedUpdate. The event rules are in physics_system.h.
// Limits: shapes are spheres, boxes and capsules; a pair is at most reported once per step; the
// broad phase is a hash grid tuned by SetCellSize (4 m by default).
#pragma once

#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/shapes.h"
