#pragma once
// The engine's variant value: nothing, a byte, an integer, a float, a double, a
// boolean, a string, a list, a string-keyed map or an int-keyed map. It is the
// in-memory form of property lists.
//
// Reading a value as another kind than it holds converts by fixed rules and
// never fails (text that is no number reads as 0, a container as 0 or "").
// Copies are deep; the string and containers sit in their own heap block so
// that moving a value moves one pointer.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

class Value {
public:
    // The numbers are part of the interface: callers test the tag against
    // VECTOR (7) and MAP (8) directly.
    enum class Type : int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    static const Value Null;

    Value();
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    // A null pointer gives the empty string.
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);
    Value(const Value& other);
    // The other value is left of kind NONE.
    Value(Value&& other) noexcept;
    ~Value();

    // Assigning a kind the value already holds reuses its string or container.
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    // Maps compare key by key and must hold the same number of entries; floats
    // and doubles are equal within 2^-23.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    unsigned char asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The held container. Test getType() first: these do not check the kind.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    bool isNull() const { return _type == Type::NONE; }
    Type getType() const { return _type; }

    // A multi-line rendering for logs: containers nest with tabs.
    std::string getDescription() const;

    // Releases what the value owns; it becomes NONE.
    void clear();
    // Switches to the given kind with empty content (zero, "" or an empty
    // container); nothing happens when the value already has that kind.
    void reset(Type type);

private:
    // The double comes first so that value-initialising the union zeroes all
    // of it.
    union Field {
        double doubleVal;
        unsigned char byteVal;
        int intVal;
        float floatVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    bool ownsObject() const { return _type >= Type::STRING; }
    // Takes a freshly allocated string or container, on an empty value.
    void own(std::string* s);
    void own(ValueVector* v);
    void own(ValueMap* m);
    void own(ValueMapIntKey* m);
    // Stores a freshly built value in place of the current content.
    Value& adopt(Value&& fresh);
    void steal(Value& other);

    Field _field{};
    Type _type = Type::NONE;
};

}  // namespace gx
