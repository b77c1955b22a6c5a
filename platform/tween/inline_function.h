// A move-only callable with its state stored inline: the callbacks of tweens, which must not
// allocate. A callable larger than the buffer (48 bytes by default: a `this`, a few Refs and
// numbers) does not compile; capture a pointer to bigger state instead.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace cb {

template <class Signature, std::size_t kSize = 48>
class InlineFunction;

template <class R, class... Args, std::size_t kSize>
class InlineFunction<R(Args...), kSize> {
 public:
  static constexpr std::size_t kCapacity = kSize;

  InlineFunction() = default;
  InlineFunction(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)

  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, InlineFunction> &&
                                     std::is_invocable_r_v<R, D&, Args...>>>
  InlineFunction(F&& f) {  // NOLINT(google-explicit-constructor): lambdas convert implicitly
    static_assert(sizeof(D) <= kSize, "callback state too large for InlineFunction");
    static_assert(alignof(D) <= alignof(std::max_align_t), "callback state over-aligned");
    static_assert(std::is_nothrow_move_constructible_v<D>, "callback must move without throwing");
    ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
    invoke_ = [](void* s, Args... args) -> R {
      return (*static_cast<D*>(s))(std::forward<Args>(args)...);
    };
    // State that is plain bytes (pointers, numbers) moves by copying them and needs no
    // destruction: no manager, so moving and resetting make no indirect call.
    if constexpr (!std::is_trivially_copyable_v<D>) {
      manage_ = [](void* dst, void* src) noexcept {
        D* from = static_cast<D*>(src);
        if (dst != nullptr) ::new (dst) D(std::move(*from));
        from->~D();
      };
    }
  }

  InlineFunction(InlineFunction&& other) noexcept { MoveFrom(other); }
  InlineFunction& operator=(InlineFunction&& other) noexcept {
    if (this != &other) {
      Reset();
      MoveFrom(other);
    }
    return *this;
  }
  InlineFunction(const InlineFunction&) = delete;
  InlineFunction& operator=(const InlineFunction&) = delete;
  ~InlineFunction() { Reset(); }

  explicit operator bool() const { return invoke_ != nullptr; }
  R operator()(Args... args) {
    assert(invoke_ != nullptr && "calling an empty InlineFunction");
    return invoke_(buffer_, std::forward<Args>(args)...);
  }
  void Reset() {
    if (manage_ != nullptr) manage_(nullptr, buffer_);
    invoke_ = nullptr;
    manage_ = nullptr;
  }

 private:
  void MoveFrom(InlineFunction& other) noexcept {
    if (other.invoke_ == nullptr) return;
    if (other.manage_ != nullptr) {
      other.manage_(buffer_, other.buffer_);
    } else {
      std::memcpy(buffer_, other.buffer_, kSize);
    }
    invoke_ = std::exchange(other.invoke_, nullptr);
    manage_ = std::exchange(other.manage_, nullptr);
  }

  alignas(std::max_align_t) unsigned char buffer_[kSize];
  R (*invoke_)(void*, Args...) = nullptr;
  // Moves into dst (if any) and destroys src; null for plain-bytes state.
  void (*manage_)(void* dst, void* src) noexcept = nullptr;
};

}  // namespace cb
