// The tree text reader every data file goes through.
//
// Oracle: write, read, write is a fixed point.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "base/ValTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ValTree tree;
    bool whole = true;
    tree.parseData(std::string(reinterpret_cast<const char*>(data), size), whole);
    std::string first;
    tree.write(first);
    ValTree again;
    again.parseData(first, whole);
    fuzzsupport::require(whole, "written tree text reads whole");
    std::string second;
    again.write(second);
    fuzzsupport::require(first == second, "write, read, write is a fixed point");
    // Lookups by path and lists in values, on every node of the first level.
    for (const ValTree& child : tree) {
        (void)tree.query(child.getKey());
        (void)child.getInts(',');
        (void)child.getFloats(' ');
        (void)child.getStrs(',');
    }
    return 0;
}
