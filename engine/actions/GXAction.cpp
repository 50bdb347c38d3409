/*
 * Stores the node an action works on and formats a description carrying its tag.
 */
#include "actions/GXAction.h"

#include "runtime/GXString.h"

namespace gx {

std::string Action::description() const
{
    return StringUtils::format("<Action | Tag = %d", _tag);
}

void Action::startWithTarget(Node* target)
{
    _originalTarget = target;
    _target = target;
}

}  // namespace gx
