/*
 * Stores one of ten kinds of content in a tagged union and converts between them on reading. The
 * tag and the union field change together: small kinds sit in the field itself, while strings and
 * containers are heap objects that the value owns alone and frees in clear. Construction goes
 * through own, and replacement goes through steal, which swaps in a whole field, or adopt, which
 * refills an object of the same kind. The readers switch on the tag, and several lean on asDouble
 * as the common form. Containers hold values in turn, so copying, comparing, describing and
 * freeing recurse through the nested content.
 */
#include "runtime/GXValue.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "runtime/gxUtils.h"

namespace gx {

const Value Value::Null;
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

namespace {

// Out-of-range floats have no int; they saturate so that reading a value
// never has undefined behaviour.
int truncateToInt(double d)
{
    // NaN needs its own test: it fails both range checks below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(d)) {
        return 0;
    }
    // The limits are tested before the cast, which drops the fraction: 2.9 gives 2, -2.9 gives -2,
    // and 3e9 gives INT_MAX.
    if (d >= 2147483647.0) {
        return INT_MAX;
    }
    if (d <= -2147483648.0) {
        return INT_MIN;
    }
    return static_cast<int>(d);
}

int parseInt(const std::string& s)
{
    // strtol's long is wider than int here; the low 32 bits are kept.
    const long parsed = std::strtol(s.c_str(), nullptr, 10);
    // Going through unsigned types makes the narrowing a plain cut to 32 bits: "4294967297" is
    // 2^32 + 1 and gives 1. Text after the digits is ignored, so "12abc" gives 12.
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long>(parsed)));
}

std::string fixed(double d, int digits)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(digits) << d;
    return out.str();
}

void appendTabs(std::string& out, int depth)
{
    if (depth > 0) {
        out.append(static_cast<size_t>(depth), '\t');
    }
}

template <typename Map>
bool mapsEqual(const Map& left, const Map& right)
{
    // With equal sizes and unique keys, finding each left key on the right proves that both key
    // sets match, so no second pass is needed. Iteration order plays no part.
    if (left.size() != right.size()) {
        return false;
    }
    for (const auto& [key, value] : left) {
        auto found = right.find(key);
        if (found == right.end() || found->second != value) {
            return false;
        }
    }
    return true;
}

// The two keyText overloads let describeContainer print either key type. They must be declared
// before that template, or an int key would find no overload.
std::string keyText(const std::string& key)
{
    return key;
}

std::string keyText(int key)
{
    return std::to_string(key);
}

// Declared ahead because describe and describeContainer call each other, once per nesting level.
void describe(const Value& v, int depth, std::string& out);

// Containers render their opening mark, then one "key: value" line per entry,
// one tab deeper, then the closing mark.
template <typename Container>
void describeContainer(const Container& c, const char* open, const char* close, int depth, std::string& out)
{
    // A nested container starts right after its "key: ", so it first breaks the line. At depth 0
    // getDescription has already written that break.
    if (depth > 0) {
        out += '\n';
    }
    appendTabs(out, depth);
    out += open;
    out += '\n';
    for (const auto& [key, value] : c) {
        appendTabs(out, depth + 1);
        out += keyText(key);
        out += ": ";
        describe(value, depth + 1, out);
    }
    appendTabs(out, depth);
    out += close;
    out += '\n';
}

void describe(const Value& v, int depth, std::string& out)
{
    switch (v.getType()) {
    // The pairs refer to the elements instead of copying them, which is sound because the vector
    // outlives this block. A list holding the integer 5 renders as "[", then a tab and "0: 5",
    // then "]", each on its own line.
    case Value::Type::VECTOR: {
        // Pair each element with its index so vectors share the map layout.
        std::vector<std::pair<int, const Value&>> indexed;
        const ValueVector& vec = v.asValueVector();
        indexed.reserve(vec.size());
        for (size_t i = 0; i < vec.size(); ++i) {
            indexed.emplace_back(static_cast<int>(i), vec[i]);
        }
        describeContainer(indexed, "[", "]", depth, out);
        break;
    }
    case Value::Type::MAP:
        describeContainer(v.asValueMap(), "{", "}", depth, out);
        break;
    case Value::Type::INT_KEY_MAP:
        describeContainer(v.asIntKeyMap(), "{", "}", depth, out);
        break;
    default:
        out += v.asString();
        out += '\n';
        break;
    }
}

}  // namespace

// The member initialisers give kind NONE and a zeroed field, the state the delegating constructors
// below start from.
Value::Value() = default;

Value::Value(unsigned char v) : _type(Type::BYTE) { _field.byteVal = v; }
Value::Value(int v) : _type(Type::INTEGER) { _field.intVal = v; }
Value::Value(float v) : _type(Type::FLOAT) { _field.floatVal = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _field.doubleVal = v; }
Value::Value(bool v) : _type(Type::BOOLEAN) { _field.boolVal = v; }

// Delegating to Value() first gives own the empty value it needs. It also means that if the
// allocation throws, the destructor runs on a value of kind NONE and frees nothing.
Value::Value(const char* v) : Value()
{
    own(new std::string(v != nullptr ? v : ""));
}

Value::Value(const std::string& v) : Value()
{
    own(new std::string(v));
}

Value::Value(const ValueVector& v) : Value()
{
    own(new ValueVector(v));
}

Value::Value(ValueVector&& v) : Value()
{
    own(new ValueVector(std::move(v)));
}

Value::Value(const ValueMap& v) : Value()
{
    own(new ValueMap(v));
}

Value::Value(ValueMap&& v) : Value()
{
    own(new ValueMap(std::move(v)));
}

Value::Value(const ValueMapIntKey& v) : Value()
{
    own(new ValueMapIntKey(v));
}

Value::Value(ValueMapIntKey&& v) : Value()
{
    own(new ValueMapIntKey(std::move(v)));
}

// Containers copy their elements through this same constructor, which is what makes the copy deep
// at any nesting.
Value::Value(const Value& other) : Value()
{
    switch (other._type) {
    case Type::STRING:
        own(new std::string(*other._field.strVal));
        break;
    case Type::VECTOR:
        own(new ValueVector(*other._field.vectorVal));
        break;
    case Type::MAP:
        own(new ValueMap(*other._field.mapVal));
        break;
    case Type::INT_KEY_MAP:
        own(new ValueMapIntKey(*other._field.intKeyMapVal));
        break;
    // These kinds own nothing, so the whole union can be copied without knowing which member is in
    // use.
    default:
        _field = other._field;
        _type = other._type;
        break;
    }
}

// Being noexcept lets std::vector move its values, rather than deep-copy them, when a ValueVector
// grows.
Value::Value(Value&& other) noexcept : Value()
{
    steal(other);
}

Value::~Value()
{
    clear();
}

// Ownership passes with the raw field, so no string or container is copied or allocated. The other
// value must become NONE, or both destructors would free the same object.
void Value::steal(Value& other)
{
    // Take the other's content before releasing ours: the other may live
    // inside one of our own containers.
    const Field field = other._field;
    const Type type = other._type;
    other._field.doubleVal = 0.0;
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
}

// When the kinds match, the heap object stays at its address, so a reference obtained from
// asValueVector or its siblings survives the assignment with new content. Otherwise steal replaces
// the object and such references dangle.
Value& Value::adopt(Value&& fresh)
{
    if (_type != fresh._type || !ownsObject()) {
        steal(fresh);
        return *this;
    }
    // Same kind of owned object: keep it and move the new content into it.
    switch (_type) {
    case Type::STRING:
        *_field.strVal = std::move(*fresh._field.strVal);
        break;
    case Type::VECTOR:
        *_field.vectorVal = std::move(*fresh._field.vectorVal);
        break;
    case Type::MAP:
        *_field.mapVal = std::move(*fresh._field.mapVal);
        break;
    default:
        *_field.intKeyMapVal = std::move(*fresh._field.intKeyMapVal);
        break;
    }
    return *this;
}

// Copying assignments build the new content aside first, so that assigning a
// value from something it contains reads the source before it is released.
Value& Value::operator=(const Value& other)
{
    return this != &other ? adopt(Value(other)) : *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    // Unlike the container assignments, a move takes over the other value's heap object even when
    // the kinds match, so references into the old one end here.
    if (this != &other) {
        steal(other);
    }
    return *this;
}

Value& Value::operator=(unsigned char v)
{
    // The temporary selects the move assignment, which also frees any string or container held
    // before.
    return *this = Value(v);
}

Value& Value::operator=(int v)
{
    return *this = Value(v);
}

Value& Value::operator=(float v)
{
    return *this = Value(v);
}

Value& Value::operator=(double v)
{
    return *this = Value(v);
}

Value& Value::operator=(bool v)
{
    return *this = Value(v);
}

Value& Value::operator=(const char* v)
{
    // The text is copied into the temporary before the old string changes, so v may point into
    // this value's own string.
    return adopt(Value(v));
}

Value& Value::operator=(const std::string& v)
{
    return adopt(Value(v));
}

Value& Value::operator=(const ValueVector& v)
{
    return adopt(Value(v));
}

Value& Value::operator=(ValueVector&& v)
{
    // The content leaves v before anything here is released, so v may be a list nested inside this
    // value.
    return adopt(Value(std::move(v)));
}

Value& Value::operator=(const ValueMap& v)
{
    return adopt(Value(v));
}

Value& Value::operator=(ValueMap&& v)
{
    return adopt(Value(std::move(v)));
}

Value& Value::operator=(const ValueMapIntKey& v)
{
    return adopt(Value(v));
}

Value& Value::operator=(ValueMapIntKey&& v)
{
    return adopt(Value(std::move(v)));
}

bool Value::operator==(const Value& other) const
{
    // Besides saving a deep comparison, this makes a value holding NaN equal to itself, which the
    // tolerance test below would deny.
    if (this == &other) {
        return true;
    }
    // Kinds are not converted for comparison: the integer 1 and the double 1.0 differ.
    if (_type != other._type) {
        return false;
    }
    switch (_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _field.byteVal == other._field.byteVal;
    case Type::BOOLEAN:
        return _field.boolVal == other._field.boolVal;
    case Type::INTEGER:
        return _field.intVal == other._field.intVal;
    case Type::FLOAT:
        // The tolerance is absolute, not relative: 1e-8 and 2e-8 count as equal, while
        // neighbouring floats from 2 upwards already lie further apart than this.
        return std::fabs(_field.floatVal - other._field.floatVal) <= FLT_EPSILON;
    case Type::DOUBLE:
        return std::fabs(_field.doubleVal - other._field.doubleVal) <= static_cast<double>(FLT_EPSILON);
    case Type::STRING:
        return *_field.strVal == *other._field.strVal;
    case Type::VECTOR:
        return *_field.vectorVal == *other._field.vectorVal;
    case Type::MAP:
        return mapsEqual(*_field.mapVal, *other._field.mapVal);
    case Type::INT_KEY_MAP:
        return mapsEqual(*_field.intKeyMapVal, *other._field.intKeyMapVal);
    }
    return false;
}

unsigned char Value::asByte() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::INTEGER:
    case Type::FLOAT:
    case Type::DOUBLE:
    case Type::STRING:
        // Keeps the low eight bits of the integer reading: 300 gives 44 and -1 gives 255.
        return static_cast<unsigned char>(static_cast<unsigned int>(asInt()) & 0xFFu);
    default:
        return 0;
    }
}

int Value::asInt() const
{
    switch (_type) {
    case Type::INTEGER:
        return _field.intVal;
    // Text is parsed as an integer rather than through asDouble, so "2.9" stops at the point and
    // gives 2.
    case Type::STRING:
        return parseInt(*_field.strVal);
    default:
        // Every other kind is exact as a double, so one truncation serves all.
        return truncateToInt(asDouble());
    }
}

float Value::asFloat() const
{
    switch (_type) {
    case Type::FLOAT:
        return _field.floatVal;
    case Type::INTEGER:
        return static_cast<float>(_field.intVal);
    default:
        return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return utils::atof(_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::BOOLEAN:
        return _field.boolVal;
    // The match is exact, so any other text is true, including "", "0.0" and "False".
    case Type::STRING:
        return *_field.strVal != "0" && *_field.strVal != "false";
    default:
        // A NaN differs from zero, so it reads as true.
        return asDouble() != 0.0;
    }
}

std::string Value::asString() const
{
    switch (_type) {
    // A byte becomes the character with that code, not its digits: 65 gives "A".
    case Type::BYTE:
        return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER:
        return std::to_string(_field.intVal);
    // The digit count is fixed and trailing zeros stay: 0.5 gives "0.5000000".
    case Type::FLOAT:
        return fixed(_field.floatVal, 7);
    case Type::DOUBLE:
        return fixed(_field.doubleVal, 16);
    case Type::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    case Type::STRING:
        return *_field.strVal;
    default:
        return std::string();
    }
}

// The reference leads to the heap object, not into this value. It therefore stays good when the
// value is moved, but then belongs to the new owner.
ValueVector& Value::asValueVector()
{
    return *_field.vectorVal;
}

const ValueVector& Value::asValueVector() const
{
    return *_field.vectorVal;
}

ValueMap& Value::asValueMap()
{
    return *_field.mapVal;
}

const ValueMap& Value::asValueMap() const
{
    return *_field.mapVal;
}

ValueMapIntKey& Value::asIntKeyMap()
{
    return *_field.intKeyMapVal;
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    return *_field.intKeyMapVal;
}

std::string Value::getDescription() const
{
    std::string out = "\n";
    describe(*this, 0, out);
    return out;
}

void Value::clear()
{
    switch (_type) {
    case Type::STRING:
        delete _field.strVal;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    // Zeroing matters beyond dropping the stale pointer: reset builds the number kinds by setting
    // only the tag on this field.
    _field.doubleVal = 0.0;
    _type = Type::NONE;
}

void Value::reset(Type type)
{
    // A value that already has the kind keeps its content, so reset does not empty a filled
    // container; clear must come first for that.
    if (type == _type) {
        return;
    }
    clear();
    switch (type) {
    case Type::STRING:
        own(new std::string());
        break;
    case Type::VECTOR:
        own(new ValueVector());
        break;
    case Type::MAP:
        own(new ValueMap());
        break;
    case Type::INT_KEY_MAP:
        own(new ValueMapIntKey());
        break;
    default:
        // The field was just zeroed by clear, so the tag alone yields 0, 0.0 or false.
        _type = type;
        break;
    }
}

// The own overloads overwrite the field without freeing it, so calling one on a value that still
// owns an object would leak that object.
void Value::own(std::string* s)
{
    _field.strVal = s;
    _type = Type::STRING;
}

void Value::own(ValueVector* v)
{
    _field.vectorVal = v;
    _type = Type::VECTOR;
}

void Value::own(ValueMap* m)
{
    _field.mapVal = m;
    _type = Type::MAP;
}

void Value::own(ValueMapIntKey* m)
{
    _field.intKeyMapVal = m;
    _type = Type::INT_KEY_MAP;
}

}  // namespace gx
