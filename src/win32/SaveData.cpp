// The save path's platform service on Windows, apart from the other
// services: their test programs link those without the tree-text records.
#include "base/Kit_platform.h"
#include "base/ValTree.h"

namespace Kit {

bool saveData(const ValTree& tree, const std::string& path)
{
    return tree.save(path);
}

}  // namespace Kit
