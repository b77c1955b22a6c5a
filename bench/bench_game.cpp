// The guard's per-frame paths in the level fixture: the stick deflected and the pointer held (so
// JoystickController sets the velocity and turns the guard every physics step and feeds "Blend"
// every frame), the tutorial's arrow turning every frame, and CollectAnim's key check, with
// the HUD's managers idle. allocs_per_frame is 0 after warm-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "bench/agent_pacer.h"
#include "bench/bench_support.h"
#include "bench/game_bench_world.h"
#include "game/economy/buy_trigger.h"
#include "game/economy/camera_look_at.h"
#include "game/economy/liquid_anim.h"
#include "game/economy/texture2d.h"
#include "game/game_types.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "game/player/player_controller.h"
#include "game/tutorial/objective_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/scene/camera.h"
#include "platform/scene/joystick.h"
#include "platform/scene/renderer.h"
#include "platform/scene/scene.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_elements.h"

namespace cb::bench {
namespace {

void BM_GuardFrame(benchmark::State& state) {
  GameBenchWorld fixture("level.yaml", "cellblock-bench.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world();
  world.Find("/Stick")->GetComponent<Joystick>()->SetInput({0.3f, 0.4f});
  fixture.input().SetPointerHeld(true);
  game::ObjectiveManager::instance->currentObjectiveIndex = 7;
  MeasureFrames(state, world);
}
BENCHMARK(BM_GuardFrame)->Unit(benchmark::kMicrosecond);

// The small effects that run every frame: 1,000 labels turning with the view (CameraLookAt: one
// view look-up per frame, walking some 3,200 components, 1,000 of them disabled cameras) and 100
// liquid surfaces playing an 8 × 8 sheet of 256 × 256 pixels while scrolling (LiquidAnim).
// allocs_per_frame is 0 after warm-up.
void BM_SmallEffectsFrame(benchmark::State& state) {
  game::TextureLibrary textures;
  textures.Add("liquid.png", game::Texture2D(256, 256));
  World world;
  world.Provide<game::TextureLibrary>(&textures);
  GameObject& camera = world.CreateObject("Camera");
  camera.AddComponent<Camera>();
  camera.transform().SetEulerAngles({30.0f, 45.0f, 0.0f});
  for (int i = 0; i < 1000; ++i) {
    GameObject& label = world.CreateObject("Label");
    label.AddComponent<game::CameraLookAt>();
    label.AddComponent<Renderer>();
    label.AddComponent<Camera>().SetEnabled(false);  // walked past by the view look-up
  }
  for (int i = 0; i < 100; ++i) {
    GameObject& liquid = world.CreateObject("Liquid");
    liquid.AddComponent<Renderer>().material.texture = "liquid.png";
    liquid.AddComponent<game::LiquidAnim>().scrollSpeed = {0.1f, 0.05f};
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_SmallEffectsFrame)->Unit(benchmark::kMicrosecond);

// Worker inmates in the inmates' fixture: four mining at the four work spots (the drain of their
// bar recolouring it every frame, their routines polling, "Walk" set every frame) and four walking
// to and fro past the queue. A mined stone is a new object, so the working clip's stone events are
// taken out here; everything else of a work period runs. allocs_per_frame is 0 after warm-up.
void BM_WorkersFrame(benchmark::State& state) {
  GameBenchWorld fixture("inmates.yaml", "cellblock-bench-inmates.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world();
  game::NpcManager& npcs = *game::NpcManager::instance;
  npcs.workStamina = 1e6f;  // a period longer than any run
  npcs.prisonerTemplate->GetComponent<Animator>()->clips.clear();
  const glm::quat upright(1.0f, 0.0f, 0.0f, 0.0f);
  const char* spots[] = {"/CoalSpot0", "/CoalSpot1", "/GemSpot0", "/BlueSpot"};
  for (const char* spot : spots) {
    const glm::vec3 at = world.Find(spot)->transform().position();
    GameObject& made = world.Instantiate(*npcs.prisonerTemplate, at - glm::vec3(0, 0, 5), upright);
    auto& ai = *made.GetComponent<game::AiController>();
    ai.state = game::AiController::State::FOLLOWING;
    made.GetComponent<NavAgent>()->SetDestination(at);
  }
  for (int i = 0; i < 4; ++i) {
    const float x = -24.0f + 2.0f * static_cast<float>(i);
    GameObject& made = world.Instantiate(*npcs.prisonerTemplate, {x, 0, -4}, upright);
    made.AddComponent<AgentPacer>().ends[0] = {x, 0, 8};
    made.GetComponent<AgentPacer>()->ends[1] = {x, 0, -4};
  }
  for (int i = 0; i < 300; ++i) world.Step(kFrameSeconds);
  int working = 0;
  for (const Component* c : world.components())
    if (const auto* ai = dynamic_cast<const game::AiController*>(c))
      working += ai->state == game::AiController::State::Working;
  if (working != 4) {
    state.SkipWithError("the four workers did not reach their work spots");
    return;
  }
  // A few one-off growths still come in the pacers' first turns; let them pass.
  for (int i = 0; i < 900; ++i) world.Step(kFrameSeconds);
  MeasureFrames(state, world);
}
BENCHMARK(BM_WorkersFrame)->Unit(benchmark::kMicrosecond);

// 50 idle buy zones, each checking its price label every frame (half of them priced in the "k"
// form). The label is rewritten only when the price changes, so allocs_per_frame is 0 after
// warm-up.
void BM_IdleBuyZonesFrame(benchmark::State& state) {
  RegisterBuiltinTypes();
  game::RegisterGameTypes();
  // A zone reads what instalments left of its price at start, so the world needs its store.
  const std::string save =
      (std::filesystem::temp_directory_path() / "cellblock-bench-buy-zones.db").string();
  std::filesystem::remove(save);
  StoreOpenResult opened = SettingsStore::Open(save);
  if (!opened) {
    state.SkipWithError(("cannot open " + save).c_str());
    return;
  }
  World world;
  world.Provide<SettingsStore>(&*opened.store);
  for (int i = 0; i < 50; ++i) {
    GameObject& zone = world.CreateObject("BuyZone");
    auto& trigger = zone.AddComponent<game::BuyTrigger>();
    trigger.price = 250 + 75 * i;
    trigger.priceText = world.CreateObject("Price", &zone).AddComponent<Label>();
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_IdleBuyZonesFrame)->Unit(benchmark::kMicrosecond);

// Yard inmates in the yard's fixture: the scene's three fighting (their fight clips punching every
// second, the fight zone reported as stayed in every physics step) and 60 copies of the loner
// standing about, each with its two clock routines polling every frame. allocs_per_frame is 0
// after warm-up.
void BM_YardFrame(benchmark::State& state) {
  GameBenchWorld fixture("yard.yaml", "cellblock-bench-yard.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world();
  world.Step(kFrameSeconds);  // started: the timers are armed
  game::NpcPrisoner* fighters[] = {world.Find("/GymGuy")->GetComponent<game::NpcPrisoner>(),
                                   world.Find("/LunchGuy")->GetComponent<game::NpcPrisoner>(),
                                   world.Find("/Loner")->GetComponent<game::NpcPrisoner>()};
  for (game::NpcPrisoner* p : fighters) p->timer = 0.0f;
  const GameObject& loner = *world.Find("/Loner");
  const glm::quat upright(1.0f, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 60; ++i) {
    const glm::vec3 at{-15.0f + 2.0f * static_cast<float>(i % 15), 0.0f,
                       16.0f + 2.0f * static_cast<float>(i / 15)};
    world.Instantiate(loner, at, upright).SetName("Bystander");
  }
  for (int i = 0; i < 600; ++i) world.Step(kFrameSeconds);
  for (const game::NpcPrisoner* p : fighters) {
    if (!p->canBeHit) {
      state.SkipWithError("the three inmates did not start fighting");
      return;
    }
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_YardFrame)->Unit(benchmark::kMicrosecond);

// Puts the guard's dispatched workers back in the queue as soon as the queue is empty, as if
// they had come back from work, so the dispatch loops keep sending.
class WorkerRecycler : public ComponentT<WorkerRecycler> {
 public:
  static constexpr std::string_view kTypeName = "WorkerRecycler";
  std::vector<Ref<game::AiController>> workers;
  int rounds = 0;  // times all were out and came back
  void Update() override {
    game::PlayerController& guard = *game::PlayerController::instance;
    game::NpcManager& npcs = *game::NpcManager::instance;
    if (!guard.workingPrisoners.empty()) return;
    for (const Ref<game::AiController>& w : workers) {
      w->state = game::AiController::State::IDLE;
      guard.workingPrisoners.push_back(w);
    }
    npcs.currentWorkingCoal = npcs.currentWorkingGreenGem = 0;
    npcs.currentWorkCoalQueueIndex = npcs.currentWorkGreenGemQueueIndex = 0;
    ++rounds;
  }
};

// The guard's dispatch in the jailing fixture: the guard stands in both work areas (entered 20
// times each, so 40 loops poll every frame) while four waiting workers are sent to the coal and
// green-gem spots, a worker every 0.1 s or 0.5 s, and put back in the queue once all are out.
// allocs_per_frame is 0 after warm-up.
void BM_DispatchFrame(benchmark::State& state) {
  GameBenchWorld fixture("jail.yaml", "cellblock-bench-jail.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world();
  world.Step(kFrameSeconds);
  game::NpcManager& npcs = *game::NpcManager::instance;
  // Only the sending is measured: workers walk to the spots but never start work there.
  for (const char* spot : {"/CoalSpot0", "/CoalSpot1", "/GemSpot0", "/BlueSpot"})
    world.Find(spot)->GetComponent<Collider>()->SetEnabled(false);
  auto& recycler = world.CreateObject("Recycler").AddComponent<WorkerRecycler>();
  for (int i = 0; i < 4; ++i) {
    GameObject& made = world.Instantiate(*npcs.prisonerTemplate,
                                         {-6.0f + 2.0f * static_cast<float>(i), 0.0f, 8.0f},
                                         glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    recycler.workers.emplace_back(made.GetComponent<game::AiController>());
  }
  game::PlayerController& guard = *game::PlayerController::instance;
  GameObject& coal = *world.Find("/CoalArea");
  GameObject& gem = *world.Find("/GemArea");
  for (int i = 0; i < 20; ++i) {
    for (GameObject* area : {&coal, &gem}) {
      guard.transform().SetPosition(area->transform().position());
      world.Step(kFrameSeconds);
      world.Step(kFrameSeconds);
    }
  }
  if (recycler.rounds < 2) {
    state.SkipWithError("the workers were not sent out");
    return;
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_DispatchFrame)->Unit(benchmark::kMicrosecond);

// Walks the guard round a circle of `radius` metres about the origin, `speed` radians a second.
class Circler : public ComponentT<Circler> {
 public:
  static constexpr std::string_view kTypeName = "Circler";
  float radius = 6.0f;  // [m]
  float speed = 0.5f;   // [rad/s]
  float angle = 0.0f;   // [rad]
  void Update() override {
    angle += speed * world().deltaTime();
    transform().SetPosition({radius * std::cos(angle), 0.0f, radius * std::sin(angle)});
  }
};

// The guard's two following loops in the stack fixture: the guard walks a circle and eight
// inmates follow it, four in NpcManager's prisoners and four in PlayerController's
// workingPrisoners, each given the guard's position every frame. allocs_per_frame is 0 after
// warm-up.
void BM_LeadingFrame(benchmark::State& state) {
  GameBenchWorld fixture("stack.yaml", "cellblock-bench-leading.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world();
  game::NpcManager& npcs = *game::NpcManager::instance;
  game::PlayerController& guard = *game::PlayerController::instance;
  const GameObject& original = *world.Find("/Inmate0");
  npcs.prisoners.clear();
  for (int i = 0; i < 8; ++i) {
    GameObject& made = world.Instantiate(original, {-8.0f + 2.0f * static_cast<float>(i), 0, 12},
                                         glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto* ai = made.GetComponent<game::AiController>();
    ai->state = game::AiController::State::FOLLOWING;
    (i < 4 ? npcs.prisoners : guard.workingPrisoners).emplace_back(ai);
  }
  guard.gameObject().AddComponent<Circler>();
  for (int i = 0; i < 1600; ++i) world.Step(kFrameSeconds);  // two laps: the followers catch up
  MeasureFrames(state, world);
}
BENCHMARK(BM_LeadingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
