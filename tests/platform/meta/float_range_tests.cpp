// A number too big for a float field is refused, like an int out of its range, instead of turning
// into infinity: the conversions refuse infinities written as such, and every float a scene or a
// timeline writes (plain, in a vector, a colour, Euler angles, a list, a method argument) must be
// held to the same rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/meta/meta.h"
#include "tests/platform/meta/parse_value.h"

namespace cb::meta {
namespace {

class Floats : public ComponentT<Floats> {
 public:
  static constexpr std::string_view kTypeName = "MetaFloats";
  float speed = 0;
  double precise = 0;
  glm::vec3 where{0};
  glm::vec4 colour{0};
  glm::quat turn{1, 0, 0, 0};
  std::vector<float> weights;
  void Scale(float by) { speed *= by; }
};

class NoResolver final : public Resolver {
 public:
  GameObject* ResolveObject(std::string_view, std::string& error) override {
    error = "no objects here";
    return nullptr;
  }
  const Material* ResolveMaterial(std::string_view, std::string& error) override {
    error = "no materials here";
    return nullptr;
  }
};

class FloatRange : public ::testing::Test {
 protected:
  void SetUp() override {
    Type<Floats>()
        .Field("speed", &Floats::speed)
        .Field("precise", &Floats::precise)
        .Field("where", &Floats::where)
        .Field("colour", &Floats::colour)
        .Field("turn", &Floats::turn)
        .Field("weights", &Floats::weights)
        .Method<&Floats::Scale>("Scale");
    type_ = FindType(Floats::kTypeName);
    subject_ = &world_.CreateObject("Holder").AddComponent<Floats>();
  }
  // The error's description, "" when the value was taken.
  std::string Set(const char* field, const char* json) {
    Error e;
    const Value v = ParseValue(json);
    return SetField(*type_->FindField(field), subject_, v, resolver_, e) ? "" : e.Describe();
  }

  World world_;
  NoResolver resolver_;
  const TypeInfo* type_ = nullptr;
  Floats* subject_ = nullptr;
};

TEST_F(FloatRange, NumbersPastTheLargestFloatAreRefused) {
  struct Case {
    const char* field;
    const char* in;
    const char* error;
  };
  const Case cases[] = {
      {"speed", "1e39", "the number 1e+39 is out of range for a float"},
      {"speed", "-1e39", "the number -1e+39 is out of range for a float"},
      {"where", "[0, 1e39, 0]", "[1]: the number 1e+39 is out of range for a float"},
      {"colour", "[1, 1, 1e39]", "[2]: the number 1e+39 is out of range for a float"},
      {"turn", "[0, 1e39, 0]", "[1]: the number 1e+39 is out of range for a float"},
      {"weights", "[1, 2, 1e39]", "[2]: the number 1e+39 is out of range for a float"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.in);
    EXPECT_EQ(Set(c.field, c.in), c.error);
  }
  EXPECT_EQ(subject_->speed, 0.0f) << "nothing is written when the value is refused";
}

TEST_F(FloatRange, TheLargestFloatAndDoublesBeyondItStillFit) {
  EXPECT_EQ(Set("speed", "3.4e38"), "");
  EXPECT_EQ(subject_->speed, 3.4e38f);
  EXPECT_EQ(Set("precise", "1e300"), "") << "a double field holds what a double holds";
  EXPECT_EQ(subject_->precise, 1e300);
}

TEST_F(FloatRange, MethodArgumentsAreHeldToTheSameRule) {
  subject_->speed = 2;
  const MethodInfo* scale = type_->FindMethod("Scale");
  ASSERT_NE(scale, nullptr);
  const std::vector<Value> args = {Value::Float(1e39)};
  Value result;
  Error e;
  EXPECT_FALSE(scale->invoke(subject_, args, resolver_, result, e));
  EXPECT_EQ(e.Describe(), "arg 1: the number 1e+39 is out of range for a float");
  EXPECT_EQ(subject_->speed, 2.0f);
}

}  // namespace
}  // namespace cb::meta
