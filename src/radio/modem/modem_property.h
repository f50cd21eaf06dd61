#pragma once
// A member that reads and writes like a field but runs its owner's getter and setter, so
// `VARI.bTX = true;` starts a transmission and `if (VARI.bTX)` reads the live state.

namespace zel::modem {

template <class Owner, class T, T (Owner::*Get)() const, void (Owner::*Set)(T)> class Property {
  public:
    explicit Property(Owner* owner) : owner_(owner) {}
    Property(const Property&) = delete;
    Property& operator=(const Property& other) { return *this = static_cast<T>(other); }
    Property& operator=(T value) {
        (owner_->*Set)(value);
        return *this;
    }
    operator T() const { return (owner_->*Get)(); }
    T operator()() const { return (owner_->*Get)(); }

  private:
    Owner* owner_;
};

template <class Owner, class T, T (Owner::*Get)() const> class ReadOnlyProperty {
  public:
    explicit ReadOnlyProperty(Owner* owner) : owner_(owner) {}
    ReadOnlyProperty(const ReadOnlyProperty&) = delete;
    ReadOnlyProperty& operator=(const ReadOnlyProperty&) = delete;
    operator T() const { return (owner_->*Get)(); }
    T operator()() const { return (owner_->*Get)(); }

  private:
    Owner* owner_;
};

} // namespace zel::modem
