#pragma once
// The tree text in which every data file, setting and save is written.
//
//   key  value            one node per line: the first word is the key, the
//   \tchild  1            rest of the line the value; deeper indentation
//   \tother  a b c        (blanks or tabs) makes children of the line above;
//   // a comment          "//" starts a comment.
//
// A node holds its key, its value text, that text read as an integer and as
// a double, and its children in file order (several may share a key).
// Lookups that miss return one shared blank node; writes to it are dropped.

#include <cstdint>
#include <string>
#include <vector>

class ValTree {
public:
    ValTree();
    ValTree(const std::string& key, const std::string& value);

    // ---- reading a node ----------------------------------------------------
    const std::string& getKey() const { return _key; }
    const std::string& getStr() const { return _value; }
    int64_t getInt() const { return _int; }
    double getFloat() const { return _float; }
    bool isNull() const { return _key.empty() && _value.empty() && _children.empty(); }
    bool hasChildren() const { return !_children.empty(); }
    int size() const { return static_cast<int>(_children.size()); }

    // Compare the value texts only, bytewise.
    bool operator==(const ValTree& other) const { return _value == other._value; }
    bool operator!=(const ValTree& other) const { return _value != other._value; }
    bool operator<(const ValTree& other) const { return _value < other._value; }
    bool operator>(const ValTree& other) const { return _value > other._value; }

    // ---- changing a node ---------------------------------------------------
    void set(const std::string& key, const std::string& value);
    // Value assignments do nothing on a null node, so a write to the result
    // of a missed lookup is lost rather than stored in the shared blank node.
    ValTree& operator=(const std::string& value);
    ValTree& operator=(const char* value) { return *this = std::string(value); }
    ValTree& operator=(int value) { return assignInt(value); }
    ValTree& operator=(int64_t value) { return assignInt(value); }
    ValTree& operator=(double value);
    void setValInt();
    void setValFloat();
    void clear();

    void addChild(const ValTree& child);
    // Adds a value at a dotted path such as "a.b.c", making the missing
    // levels; the last level is always appended, even when its key exists.
    void addChild(const std::string& path, const std::string& value);
    // Removes every child with this key.
    void removeChild(const std::string& key);

    // ---- finding nodes -----------------------------------------------------
    ValTree& getChild(const std::string& key);
    const ValTree& getChild(const std::string& key) const;
    ValTree& getFirstChild();
    const ValTree& getFirstChild() const;
    ValTree& getIndex(int i);
    const ValTree& getIndex(int i) const;
    // The node at a dotted path ("a.b.c"); empty segments are skipped.
    ValTree& query(const std::string& path);
    const ValTree& query(const std::string& path) const;
    // The shared blank node, emptied if something was stored in it.
    static ValTree& null();

    // Walks the children by index; an increment never leaves 0..size, and
    // dereferencing past the end gives the blank node.
    template <typename Node>
    class BasicIterator {
    public:
        BasicIterator(int index, Node* node) : _index(index), _node(node) {}
        BasicIterator& operator++()
        {
            const int count = _node->size();
            ++_index;
            if (_index < 0 || _index > count) {
                _index = count;
            }
            return *this;
        }
        bool operator!=(const BasicIterator& other) const { return _index != other._index; }
        Node& operator*() const { return _node->getIndex(_index); }

    private:
        int _index;
        Node* _node;
    };
    using Iterator = BasicIterator<ValTree>;
    using ConstIterator = BasicIterator<const ValTree>;
    Iterator begin() { return Iterator(0, this); }
    Iterator end() { return Iterator(size(), this); }
    ConstIterator begin() const { return ConstIterator(0, this); }
    ConstIterator end() const { return ConstIterator(size(), this); }

    // ---- lists held in one value -------------------------------------------
    std::vector<int64_t> getInts(char separator) const;
    std::vector<double> getFloats(char separator) const;
    std::vector<std::string> getStrs(char separator) const;

    // ---- text and files ----------------------------------------------------
    // Reads a whole text and appends its top-level nodes to this node's
    // children; false only for an empty text. Reading stops at 8 MiB and at
    // the first line whose indentation fits no open level, with a log line.
    bool parseData(const std::string& text);
    // The same; whole tells whether every line was read (false when the
    // reading stopped early, so the tree holds only part of the text).
    bool parseData(const std::string& text, bool& whole);
    // What a reading can tell about where things stand in the text: the line
    // (1 for the first) of every node read, in file order (the order of a walk
    // that visits a node before its children), and the line where reading
    // stopped (0 when it read the whole text).
    struct ReadReport {
        bool whole = true;
        int stopLine = 0;
        std::vector<int> lines;
    };
    bool parseData(const std::string& text, ReadReport& report);
    // Reads a file from the local disk; false when it cannot be read or is
    // empty. Game data comes through the engine's file access instead.
    bool parse(const std::string& path);
    // Replaces out with the tree's text.
    void write(std::string& out) const;
    // Writes the tree's text to a temporary file beside path and renames it
    // over path, so a failed save leaves the old file whole. False (and a log
    // line) when any step fails.
    [[nodiscard]] bool save(const std::string& path) const;
    // The tree's text and an empty line on standard output (the log file).
    void log() const;

    // The reader stops before the first line that would end past this size.
    static constexpr size_t kMaxTextSize = 8u * 1024 * 1024;

private:
    ValTree& assignInt(int64_t value);
    void deriveNumbers();
    bool parseText(const std::string& text, bool& whole, ReadReport* report);
    void appendText(std::string& out, int depth) const;

    std::string _key;
    std::string _value;
    int64_t _int = 0;
    double _float = 0;
    std::vector<ValTree> _children;
};
