#pragma once
// An event slot as the windows use it: a method bound to its object. Besides calling it,
// an event answers "does it still belong to this object" and "is it this method,
// whichever object it belongs to", so that a component can clear only its own handler
// and recognise its own handler installed by another instance.

#include <QObject>
#include <QPointer>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace plat {

template<class Signature>
class Event;

template<class R, class... Args>
class Event<R(Args...)> {
public:
    Event() = default;

    // A method of an object. When the object is a QObject and dies, the event stops
    // calling it (it reads as unassigned).
    template<class T, class M>
        requires std::is_member_function_pointer_v<M>
    Event(T *owner, M method)
        : m_owner(owner)
        , m_type(typeid(M))
        , m_call([owner, method](Args... args) -> R { return (owner->*method)(std::forward<Args>(args)...); })
    {
        static_assert(sizeof(M) <= sizeof(m_method), "method pointer too large");
        std::memcpy(m_method.data(), &method, sizeof(M));
        if constexpr (std::is_base_of_v<QObject, T>) {
            m_guard = const_cast<std::remove_const_t<T> *>(owner);
            m_guarded = true;
        }
    }

    // A free callable; it has no owner and no method identity (owner may be given so that
    // belongsTo works for lambdas installed by a component).
    template<class F>
        requires(!std::is_member_function_pointer_v<std::decay_t<F>> && std::is_invocable_r_v<R, F &, Args...>
                 && !std::is_same_v<std::decay_t<F>, Event>)
    Event(F &&f, const void *owner = nullptr)
        : m_owner(owner), m_call(std::forward<F>(f))
    {
    }

    bool assigned() const { return m_call && (!m_guarded || m_guard); }
    explicit operator bool() const { return assigned(); }
    void clear() { *this = Event(); }

    // Calls the handler; an unassigned event does nothing and gives R's default value.
    R operator()(Args... args) const
    {
        if (!assigned()) {
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        return m_call(std::forward<Args>(args)...);
    }

    const void *owner() const { return m_owner; }
    bool belongsTo(const void *object) const { return assigned() && m_owner == object; }

    // Same method (same class and member), whichever object it is bound to.
    bool sameMethod(const Event &other) const
    {
        return m_type && other.m_type && *m_type == *other.m_type && m_method == other.m_method;
    }
    template<class T, class M>
    bool isMethod(M method) const
    {
        return sameMethod(Event(static_cast<T *>(nullptr), method));
    }

    // Same method of the same object.
    bool operator==(const Event &other) const { return m_owner == other.m_owner && sameMethod(other); }

private:
    const void *m_owner = nullptr;
    std::optional<std::type_index> m_type;
    std::array<unsigned char, 2 * sizeof(void *)> m_method{};
    std::function<R(Args...)> m_call;
    QPointer<QObject> m_guard;
    bool m_guarded = false;
};

} // namespace plat
