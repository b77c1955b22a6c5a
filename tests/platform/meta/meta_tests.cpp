// The registry's conversions, driven through a component that has a field of every kind.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/core/methods.h"
#include "platform/core/world.h"
#include "platform/meta/meta.h"
#include "tests/platform/meta/parse_value.h"
#include "tests/support/test_support.h"

namespace cb::meta {
namespace {

// The gap between 0 and 3 shows that names go by value, not by position, and leaves numbers such
// as 7 that have no name.
enum class Mood { CALM = 0, ANGRY = 3 };

// A plain struct, not a component: it is written as a map of its fields, and errors inside it name
// the field, as in "[0].call".
struct Step {
  float time = 0;
  std::string call;
};

// The component that the `target` and `rawTarget` fields look for on the object a path names.
// Holder has one and /A has none, so both the found and the missing case can be tested.
class Target : public ComponentT<Target> {
 public:
  static constexpr std::string_view kTypeName = "MetaTarget";
  int count = 0;
  float speed = 1.5f;
};

// One field for each kind of conversion, plus methods of each supported shape. `enabled`, which
// the tests also set, is not declared here but comes from the base.
class Everything : public ComponentT<Everything> {
 public:
  static constexpr std::string_view kTypeName = "MetaEverything";
  // Shared by the whole process while each test has its own world, so a test that sets it must
  // clear it before its component is destroyed.
  static inline Everything* instance = nullptr;

  bool flag = false;
  int32_t amount = 0;
  uint8_t small = 0;
  float speed = 0;
  double precise = 0;
  std::string text;
  glm::vec2 v2{0};
  glm::vec3 v3{0};
  glm::vec4 colour{0};
  glm::quat turn{1, 0, 0, 0};
  Mood mood = Mood::CALM;
  Ref<GameObject> object;
  Ref<Transform> place;
  Ref<Target> target;
  Target* rawTarget = nullptr;
  Material material;
  std::vector<Ref<Transform>> spots;
  std::array<int, 3> triple{};
  std::vector<Step> steps;
  std::vector<std::vector<int>> grid;

  int calls = 0;
  std::string lastName;
  void Poke() { ++calls; }
  void Add(int by, const std::string& name) {
    amount += by;
    lastName = name;
  }
  int Twice(int x) const { return 2 * x; }
  // Takes a view to check that argument kind. The text is copied because the view need not outlive
  // the call.
  void Named(std::string_view name) { lastName = std::string(name); }
};

// A free function registered as a method: the component goes in as the first parameter and is not
// counted as an argument, so callers pass only `times`.
void Shout(Everything& e, int times) {
  e.calls += times;
}
// Static has no object to count on, so its calls are counted here.
int g_staticCalls = 0;
void Static() {
  ++g_staticCalls;
}

// Runs from each SetUp, so several times when the tests share a process. That works only because
// registering a name again replaces the earlier entry.
void RegisterFixtureTypes() {
  RegisterObjectTypes();
  Enum<Mood>("Mood", {{"CALM", Mood::CALM}, {"ANGRY", Mood::ANGRY}});
  Struct<Step>("Step").Field("time", &Step::time).Field("call", &Step::call);
  Type<Target>().Field("count", &Target::count).Field("speed", &Target::speed);
  Type<Everything>()
      .Field("flag", &Everything::flag)
      .Field("amount", &Everything::amount)
      .Field("small", &Everything::small)
      .Field("speed", &Everything::speed)
      .Field("precise", &Everything::precise)
      .Field("text", &Everything::text)
      .Field("v2", &Everything::v2)
      .Field("v3", &Everything::v3)
      .Field("colour", &Everything::colour)
      .Field("turn", &Everything::turn)
      .Field("mood", &Everything::mood)
      .Field("object", &Everything::object)
      .Field("place", &Everything::place)
      .Field("target", &Everything::target)
      .Field("rawTarget", &Everything::rawTarget)
      .Field("material", &Everything::material)
      .Field("spots", &Everything::spots)
      .Field("triple", &Everything::triple)
      .Field("steps", &Everything::steps)
      .Field("grid", &Everything::grid)
      .Static("instance", &Everything::instance)
      .Property("callCount", [](const Everything& e) { return e.calls; })
      .Method<&Everything::Poke>("Poke")
      .Method<&Everything::Add>("Add")
      .Method<&Everything::Twice>("Twice")
      .Method<&Everything::Named>("Named")
      .Method<&Shout>("Shout")
      .Method<&Static>("Static");
}

// Resolves paths from the world's roots and materials from a fixed table.
class TestResolver final : public Resolver {
 public:
  explicit TestResolver(World& world) : world_(world) {
    materials_.Add({"Steel", glm::vec4(0.5f, 0.5f, 0.5f, 1), ""});
  }
  // Failure is a null result with `error` filled in. The conversion reports that text as its own
  // error, so "nothing at /Nowhere" reaches the test word for word.
  GameObject* ResolveObject(std::string_view path, std::string& error) override {
    GameObject* o = world_.Find(path);
    if (o == nullptr) error = "nothing at " + std::string(path);
    return o;
  }
  const Material* ResolveMaterial(std::string_view name, std::string& error) override {
    const Material* m = materials_.Find(name);
    if (m == nullptr) error = "no material " + std::string(name);
    return m;
  }

 private:
  // Held by reference, so the world must outlive the resolver; MetaFixture sees to that by
  // declaring its world first.
  World& world_;
  MaterialLibrary materials_;
};

// Registers the types and builds a small world: /A with two spots for paths to name, and /Holder
// with a Target beside the Everything under test. Tests then go through Set and Get, or straight
// to `type_`.
class MetaFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFixtureTypes();
    GameObject& a = world_.CreateObject("A");
    // Spot1 stands away from its parent so that its world and local positions differ once /A is
    // moved.
    world_.CreateObject("Spot1", &a).transform().SetLocalPosition({1, 0, 0});
    world_.CreateObject("Spot2", &a);
    holder_ = &world_.CreateObject("Holder");
    target_ = &holder_->AddComponent<Target>();
    subject_ = &holder_->AddComponent<Everything>();
    type_ = FindType("MetaEverything");
    // A fatal check, since the tests go on to use `type_` without looking at it again.
    ASSERT_NE(type_, nullptr);
  }

  // Sets `field` from flow YAML (JSON) text; returns the error's description ("" when it worked).
  std::string Set(const char* field, const char* json) {
    const FieldInfo* f = type_->FindField(field);
    // An unknown name gives a text that matches no expected result, so a mistyped case fails with
    // a message instead of using a null pointer.
    if (f == nullptr) return "no field";
    Error e;
    return SetField(*f, subject_, ParseValue(json), resolver_, e) ? "" : e.Describe();
  }
  // Unlike Set, this has no check for an unknown field, so the name must be a registered one.
  std::string Get(const char* field) {
    return GetField(*type_->FindField(field), subject_).ToJson();
  }

  World world_;
  // Built from `world_`, which must therefore be declared above it: members are initialised in the
  // order of declaration.
  TestResolver resolver_{world_};
  GameObject* holder_ = nullptr;
  Target* target_ = nullptr;
  Everything* subject_ = nullptr;
  const TypeInfo* type_ = nullptr;
};

// Each kind read back as written (the dump form), from the JSON a timeline or scene would give.
TEST_F(MetaFixture, FieldsRoundTripThroughValues) {
  struct Case {
    const char* field;
    const char* in;
    const char* out;
  };
  // Several inputs are read back in another form. 7.0 is whole, so an int takes it; "80" in a
  // colour is 128/255 = 0.5019608; a colour of three numbers gets alpha 1; a rotation is given and
  // shown as Euler angles in degrees; and 7, which no Mood is named for, stays a number.
  const Case cases[] = {
      {"flag", "true", "true"},
      {"amount", "-42", "-42"},
      {"amount", "7.0", "7"},
      {"small", "255", "255"},
      {"speed", "0.1", "0.1"},
      {"speed", "3", "3.0"},
      {"precise", "0.30000000000000004", "0.30000000000000004"},
      {"text", "\"hello \\\"you\\\"\"", "\"hello \\\"you\\\"\""},
      {"v2", "[1, 2.5]", "[1.0, 2.5]"},
      {"v3", "[0.1, -2, 3]", "[0.1, -2.0, 3.0]"},
      {"colour", "\"#ff000080\"", "[1.0, 0.0, 0.0, 0.5019608]"},
      {"colour", "[0.25, 0.5, 1]", "[0.25, 0.5, 1.0, 1.0]"},
      {"turn", "[0, 90, 0]", "[0.0, 90.0, 0.0]"},
      {"mood", "\"ANGRY\"", "\"ANGRY\""},
      {"mood", "0", "\"CALM\""},
      {"mood", "7", "7"},
      {"object", "\"/A/Spot2\"", "\"/A/Spot2\""},
      {"object", "null", "null"},
      {"place", "\"/A/Spot1\"", "\"/A/Spot1\""},
      {"target", "\"/Holder\"", "\"/Holder\""},
      {"rawTarget", "\"/Holder\"", "\"/Holder\""},
      {"material", "\"Steel\"", "\"Steel\""},
      {"spots", "[\"/A/Spot1\", \"/A/Spot2\", null]", "[\"/A/Spot1\", \"/A/Spot2\", null]"},
      {"triple", "[1, 2, 3]", "[1, 2, 3]"},
      {"steps", "[{\"time\": 0.5, \"call\": \"Hit\"}]", "[{\"time\": 0.5, \"call\": \"Hit\"}]"},
      {"grid", "[[1], [2, 3]]", "[[1], [2, 3]]"},
      {"enabled", "false", "false"},
  };
  // Each case is read back before the next one runs, because all of them write to the same
  // component and some to the same field.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.in);
    EXPECT_EQ(Set(c.field, c.in), "");
    EXPECT_EQ(Get(c.field), c.out);
  }
  // The fields still hold what the last case for each wrote. The JSON shows only a path or a name,
  // so these look behind it: the reference is the very component, and the material brought its
  // colour along.
  EXPECT_EQ(subject_->target.Get(), target_);
  EXPECT_EQ(subject_->material.color, glm::vec4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_FALSE(subject_->enabled());
}

// A value of the wrong kind names what was wanted and what came, and where inside the value.
TEST_F(MetaFixture, WrongValuesAreRefusedWithThePlace) {
  struct Case {
    const char* field;
    const char* in;
    const char* error;
  };
  // The start of an error is the path to the bad part, with indices from 0: "[1][1]" is the second
  // entry of the second row, and "[1].tim" a key in the second step. 3000000000 is refused because
  // an int32_t ends at 2147483647.
  const Case cases[] = {
      {"flag", "1", "expected true or false, got int 1"},
      {"amount", "\"ten\"", "expected a whole number, got string \"ten\""},
      {"amount", "1.5", "expected a whole number, got float 1.5"},
      {"amount", "3000000000", "the number 3000000000 is out of range [-2147483648, 2147483647]"},
      {"small", "-1", "the number -1 is out of range [0, 255]"},
      {"speed", "[1]", "expected a number, got list"},
      {"v3", "[1, 2]", "expected a list of 3 numbers, got 2 entries"},
      {"v3", "[1, \"x\", 3]", "[1]: expected a number, got string \"x\""},
      {"colour", "\"#12345\"",
       "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got string \"#12345\""},
      {"mood", "\"SAD\"", "expected one of CALM, ANGRY or a number, got string \"SAD\""},
      {"object", "\"/Nowhere\"", "nothing at /Nowhere"},
      {"object", "5", "expected a path (\"/A/B\", \"./Child\" or \"@Template\"), got int 5"},
      {"target", "\"/A\"", "/A has no MetaTarget"},
      {"material", "\"Gold\"", "no material Gold"},
      {"spots", "[\"/A/Spot1\", \"/A/None\"]", "[1]: nothing at /A/None"},
      {"triple", "[1, 2]", "expected 3 entries, got 2"},
      {"steps", "[{\"time\": 1}, {\"tim\": 2}]", "[1].tim: Step has no field 'tim'"},
      {"steps", "[{\"call\": 3}]", "[0].call: expected a string, got int 3"},
      {"grid", "[[1], [2, \"x\"]]", "[1][1]: expected a whole number, got string \"x\""},
      {"callCount", "3", "the field 'callCount' is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.in);
    EXPECT_EQ(Set(c.field, c.in), c.error);
  }
}

TEST_F(MetaFixture, MarksOfTheOffendingValueAreKept) {
  Value list = ParseValue("[\"/A/Spot1\", \"/A/Missing\"]");
  // Only the missing entry gets a mark, so the error must take its place from that entry and not
  // from the list around it.
  list.AsList()[1].mark = {12, 7};
  Error e;
  EXPECT_FALSE(SetField(*type_->FindField("spots"), subject_, list, resolver_, e));
  EXPECT_EQ(e.mark.line, 12);
  EXPECT_EQ(e.mark.column, 7);
}

TEST_F(MetaFixture, MethodsTakeConvertedArgumentsAndReturnValues) {
  Value result;
  Error e;
  // The arguments come as plain Values and are converted to the parameter types, here an int and a
  // const std::string&.
  const Value args[] = {Value::Int(5), Value::String("five")};
  ASSERT_TRUE(type_->FindMethod("Add")->invoke(subject_, args, resolver_, result, e));
  EXPECT_EQ(subject_->amount, 5);
  EXPECT_EQ(subject_->lastName, "five");

  const Value one[] = {Value::Int(21)};
  ASSERT_TRUE(type_->FindMethod("Twice")->invoke(subject_, one, resolver_, result, e));
  EXPECT_EQ(result, Value::Int(42));
  // The same single argument serves Shout, whose component parameter is filled from `subject_`.
  ASSERT_TRUE(type_->FindMethod("Shout")->invoke(subject_, one, resolver_, result, e));
  EXPECT_EQ(subject_->calls, 21);
  const Value name[] = {Value::String("view")};
  ASSERT_TRUE(type_->FindMethod("Named")->invoke(subject_, name, resolver_, result, e));
  EXPECT_EQ(subject_->lastName, "view");
  // Static takes neither a component nor arguments, yet it is invoked in the same way and the
  // subject passed goes unused.
  ASSERT_TRUE(type_->FindMethod("Static")->invoke(subject_, {}, resolver_, result, e));
  EXPECT_EQ(g_staticCalls, 1);

  // One argument for two parameters: the count is reported as such, with no "arg" number in front.
  EXPECT_FALSE(type_->FindMethod("Add")->invoke(subject_, one, resolver_, result, e));
  EXPECT_EQ(e.Describe(), "expects 2 arguments, got 1");
  // The count is right but the second value is not a string. Arguments are numbered from 1, unlike
  // list entries, and the reused Error must describe this failure and not the one before.
  const Value bad[] = {Value::Int(1), Value::Int(2)};
  EXPECT_FALSE(type_->FindMethod("Add")->invoke(subject_, bad, resolver_, result, e));
  EXPECT_EQ(e.Describe(), "arg 2: expected a string, got int 2");
}

// No-argument methods reach the core's table; methods with arguments stay in the registry.
TEST_F(MetaFixture, NoArgumentMethodsAreCallableByNameInTheCore) {
  EXPECT_TRUE(CallMethod(*subject_, "Poke"));
  EXPECT_EQ(subject_->calls, 1);
  // Null although the registry has the method: the core calls by name alone and has no way to pass
  // the arguments Add needs.
  EXPECT_EQ(FindMethod("MetaEverything", "Add"), nullptr);
  // The result counts the components that took the message. Holder carries two and only Everything
  // has a Poke, hence 1.
  EXPECT_EQ(SendMessage(*holder_, "Poke"), 1);
}

TEST_F(MetaFixture, RegisteringAgainReplacesInsteadOfDuplicating) {
  const size_t fields = type_->ownFields().size();
  RegisterFixtureTypes();
  EXPECT_EQ(FindType("MetaEverything")->ownFields().size(), fields);
  // The TypeInfo stays at the same address, so pointers kept from before, such as `type_`, are
  // still good after registering again.
  EXPECT_EQ(FindType("MetaEverything"), type_);
}

TEST_F(MetaFixture, StaticFieldsAndTheCreatedComponentsWork) {
  Everything::instance = subject_;
  EXPECT_EQ(Get("instance"), "\"/Holder\"");
  // Cleared here because the component goes away with this test's world, while the static lives
  // on.
  Everything::instance = nullptr;
  // Create needs no object: the new component is owned by the unique_ptr and is not the one on
  // Holder, which InstanceOn finds.
  std::unique_ptr<Component> made = type_->Create();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->TypeName(), "MetaEverything");
  EXPECT_EQ(type_->InstanceOn(*holder_), subject_);
  EXPECT_EQ(FindType("MetaTarget")->InstanceOn(world_.Find("/A")->transform().gameObject()),
            nullptr);
}

TEST_F(MetaFixture, ObjectAndTransformArePathTypes) {
  const TypeInfo* go = FindType("GameObject");
  const TypeInfo* tr = FindType("Transform");
  ASSERT_NE(go, nullptr);
  ASSERT_NE(tr, nullptr);
  GameObject& spot = *world_.Find("/A/Spot1");
  Error e;
  // GameObject is no component, but InstanceOn serves it as well, so its fields are set through
  // the same calls as a component's.
  ASSERT_TRUE(SetField(*go->FindField("activeSelf"), go->InstanceOn(spot), Value::Bool(false),
                       resolver_, e));
  EXPECT_FALSE(spot.activeSelf());
  EXPECT_EQ(GetField(*go->FindField("activeInHierarchy"), &spot), Value::Bool(false));
  // Moving the parent by 5 along z changes the spot's world position from (1, 0, 0) to (1, 0, 5),
  // while its local position stays. The two fields would look alike without this.
  world_.Find("/A")->transform().SetLocalPosition({0, 0, 5});
  EXPECT_EQ(GetField(*tr->FindField("position"), tr->InstanceOn(spot)).ToJson(), "[1.0, 0.0, 5.0]");
  EXPECT_EQ(GetField(*tr->FindField("localPosition"), tr->InstanceOn(spot)).ToJson(),
            "[1.0, 0.0, 0.0]");
}

// Puts references one and two levels down, in a struct's field and in an array inside that struct,
// so that remapping has to go through both.
struct Wire {
  Ref<Transform> at;
  std::array<Ref<GameObject>, 2> ends;
};

// Holds the same kind of link in different ways: registered references, a nested list, a raw
// pointer and a reference left unregistered. Which of them move to the copy is what the test below
// tells apart.
class Wiring : public ComponentT<Wiring> {
 public:
  static constexpr std::string_view kTypeName = "MetaWiring";
  Ref<GameObject> own;
  Ref<GameObject> outside;
  std::vector<Wire> wires;
  GameObject* raw = nullptr;
  Ref<GameObject> unregistered;
};

// A copy's registered references into its template, in lists, arrays and structs too (the struct
// registered after the component), point at the copy's parts; references elsewhere stay; raw
// pointers and fields the registry does not know are copied as they are.
TEST(MetaRemap, ACopysRegisteredReferencesPointIntoTheCopy) {
  Type<Wiring>()
      .Field("own", &Wiring::own)
      .Field("outside", &Wiring::outside)
      .Field("wires", &Wiring::wires)
      .Field("raw", &Wiring::raw);
  Struct<Wire>("Wire").Field("at", &Wire::at).Field("ends", &Wire::ends);
  World world;
  GameObject& scene = world.CreateObject("Scene");
  // The template is Box with its child Lid, under the world's template root. Scene stands outside
  // it, so links to Scene must come through unchanged.
  GameObject& box = world.CreateObject("Box", &world.templateRoot());
  GameObject& lid = world.CreateObject("Lid", &box);
  Wiring& wiring = box.AddComponent<Wiring>();
  wiring.own = &lid;
  wiring.outside = &scene;
  // Mixes links to the template's own root, to its child, to an outside object and to nothing, so
  // each outcome also occurs inside the nested types.
  wiring.wires = {{&lid.transform(), {&box, &scene}}, {nullptr, {&lid, nullptr}}};
  wiring.raw = &lid;
  wiring.unregistered = &lid;

  GameObject& copy = world.Instantiate(box);
  // The copy has its own Lid, found by name. Links that were remapped must equal this one, and
  // links copied as they were must still equal `lid`.
  GameObject* copyLid = copy.FindChild("Lid");
  const Wiring& w = *copy.GetComponent<Wiring>();
  EXPECT_EQ(w.own.Get(), copyLid);
  EXPECT_EQ(w.outside.Get(), &scene);
  ASSERT_EQ(w.wires.size(), 2u);
  EXPECT_EQ(w.wires[0].at.Get(), &copyLid->transform());
  // The template's root counts as one of its parts: a link to Box becomes a link to the copy
  // itself.
  EXPECT_EQ(w.wires[0].ends[0].Get(), &copy);
  EXPECT_EQ(w.wires[0].ends[1].Get(), &scene);
  EXPECT_EQ(w.wires[1].at.Get(), nullptr);
  EXPECT_EQ(w.wires[1].ends[0].Get(), copyLid);
  EXPECT_EQ(w.raw, &lid);
  EXPECT_EQ(w.unregistered.Get(), &lid);
  EXPECT_EQ(wiring.own.Get(), &lid) << "the template keeps its own wiring";
}

TEST(ValueJson, WritesTheRunnersLineFormat) {
  // Keys are written in the order they were set: "t" stays ahead of "frame", which sorting would
  // turn round.
  Value v = Value::MakeMap();
  v.Set("t", Value::FromFloat32(1.5f));
  v.Set("frame", Value::Int(90));
  Value values = Value::MakeMap();
  // A whole Float is written as 1.0, which keeps it apart from an Int; the line break is escaped,
  // so the output stays on one line; an empty Value is null.
  values.Set("/A:B.c", Value::MakeList({Value::Float(1), Value::String("x\n"), Value()}));
  v.Set("values", values);
  EXPECT_EQ(v.ToJson(),
            "{\"t\": 1.5, \"frame\": 90, \"values\": {\"/A:B.c\": [1.0, \"x\\n\", null]}}");
  // The sign of a negative zero is dropped, so two equal results cannot differ in their text.
  EXPECT_EQ(Value::Float(-0.0).ToJson(), "0.0");
  EXPECT_EQ(Value::Float(1e21).ToJson(), "1e+21");
  // JSON has no way to write NaN, so null stands in for it.
  EXPECT_EQ(Value::Float(std::nan("")).ToJson(), "null");
  // FromFloat32 keeps the short decimal that names the float. Simply widened to a double, 0.1f
  // would come out as 0.10000000149011612.
  EXPECT_EQ(Value::FromFloat32(0.1f).ToJson(), "0.1");
  // An Int and a Float are equal when their numbers are, but a string never equals a number, even
  // one with the same digits.
  EXPECT_EQ(Value::Int(3), Value::Float(3.0));
  EXPECT_FALSE(Value::Int(3) == Value::String("3"));
}

// Reading or changing a value as a kind it does not have would hand out the wrong member: the
// conversions always check the kind first, so reaching one of these is a mistake in our code.
TEST(ValueMisuseDeathTest, ReadingAnotherKindIsStopped) {
  // The expected deaths come from asserts, so a build without them has nothing to test here.
  CB_SKIP_WITHOUT_ASSERTS();
  Value number = Value::Int(3);
  Value text = Value::String("3");
  // EXPECT_DEATH runs each statement in a child process, so `number` and `text` are still usable
  // for the next one. The cast to void marks the result as unused on purpose.
  EXPECT_DEATH(static_cast<void>(number.AsBool()), "Value::AsBool on another kind");
  EXPECT_DEATH(static_cast<void>(text.AsInt()), "Value::AsInt on another kind");
  EXPECT_DEATH(static_cast<void>(text.AsNumber()),
               "Value::AsNumber on a value that is not a number");
  EXPECT_DEATH(static_cast<void>(number.AsString()), "Value::AsString on another kind");
  EXPECT_DEATH(static_cast<void>(number.AsList()), "Value::AsList on another kind");
  EXPECT_DEATH(static_cast<void>(number.AsMap()), "Value::AsMap on another kind");
  // The calls that change a value are held to the same rule: a string must not quietly turn into a
  // map or a list.
  EXPECT_DEATH(text.Set("k", Value()), "Value::Set on a value that is not a map");
  EXPECT_DEATH(text.Push(Value()), "Value::Push on a value that is not a list");
}

}  // namespace
}  // namespace cb::meta
