// The AI component: operands, tree nodes and their parser, the cache of
// parsed trees, and the component itself.
#include "components/AIComponent.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>

#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "base/Words.h"

namespace {

// Values of kBehaviors words, compared with a node's key id in parseAt; the operands of these two
// node kinds are kept as plain text.
constexpr int kSequence = 100;
constexpr int kSelect = 101;
// Each accepted node has at least this many operand slots, so code reading args[0] to args[3]
// needs no size check.
constexpr size_t kMinArgs = 4;

// The parsed trees by profile name. Map nodes keep their addresses, so the
// components can point at them until purge.
std::map<std::string, AIComponent::Behavior>& behaviors()
{
    static std::map<std::string, AIComponent::Behavior> cache;
    return cache;
}

// One tree for all components without a profile tree; it keeps their behavior pointer non-null,
// and its key stays kNone.
const AIComponent::Behavior& blankBehavior()
{
    static const AIComponent::Behavior blank;
    return blank;
}

}  // namespace

// ---- operands ------------------------------------------------------------------

void AIComponent::Val::parse(const std::string& token)
{
    if (token.empty()) {
        return;
    }
    // Clearing comes after the empty check, so an empty token keeps the old value while any other
    // token leaves nothing of it behind.
    clear();
    if (Kit::isNumeric(token)) {
        type = kNumber;
        number = parseFloat(token);
        return;
    }
    const Words::Table& words = Words::kBehaviors;
    const auto found = words.find(token);
    if (found != words.end()) {
        type = kWord;
        id = static_cast<int>(found->second);
        return;
    }
    type = kText;
    this->text = token;
}

void AIComponent::Val::clear()
{
    *this = Val();
}

// Going back from id to word gives the synonym that sorts first, which may not be the one the data
// used. An id without a word falls back to text, which parse leaves empty for words.
std::string AIComponent::Val::unparse() const
{
    switch (type) {
    case kWord: {
        const std::string& spelling = Words::reverseLookup(Words::kBehaviors, id);
        if (spelling.empty()) {
            return text;
        }
        return spelling + " (" + std::to_string(id) + ")";
    }
    case kNumber: {
        std::ostringstream out;
        out << number;
        return out.str();
    }
    default:
        return text;
    }
}

// ---- tree nodes ------------------------------------------------------------------

bool AIComponent::Behavior::parse(const ValTree& node)
{
    if (node.isNull()) {
        return true;
    }
    if (parseAt(node, 1)) {
        return true;
    }
    *this = Behavior();
    // The failed attempt may have left a key and operands here, so the node is reset first.
    // Setting parsed afterwards makes the refusal stick: later creatures of the profile neither
    // parse nor log it again.
    parsed = true;
    return false;
}

// False means only that the depth limit was passed, and it travels up through each level to parse.
// With the root at 1 and a limit of 32, a node at level 33 refuses the whole tree. An unknown key
// returns true with its key cleared, so the parent drops that node; its children are not visited,
// and their depth does not count.
bool AIComponent::Behavior::parseAt(const ValTree& node, int depth)
{
    if (depth > kMaxDepth) {
        return false;
    }
    parsed = true;
    key.parse(node.getKey());
    if (key.type != Val::kWord) {
        if (key.text.compare(0, 1, ";") != 0) {
            Kit::log("Unrecognized behavior type %s", key.text.c_str());
        }
        key.clear();
        return true;
    }
    std::vector<std::string> parts;
    split(node.getStr(), ' ', parts, true);
    // Operands of these nodes are taken as labels, so one that looks like a number or a behaviour
    // word still stays text.
    const bool labels = key.id == kSequence || key.id == kSelect;
    for (const std::string& part : parts) {
        Val arg;
        if (labels) {
            arg.type = Val::kText;
            arg.text = part;
        } else {
            arg.parse(part);
        }
        if (arg.type != Val::kNone) {
            args.push_back(std::move(arg));
        }
    }
    // Must be taken before the padding: two operands give count 2 but four slots, six give 6 and
    // six.
    count = static_cast<int>(args.size());
    if (args.size() < kMinArgs) {
        args.resize(kMinArgs);
    }
    for (const ValTree& child : node) {
        Behavior parsedChild;
        if (!parsedChild.parseAt(child, depth + 1)) {
            return false;
        }
        if (parsedChild.isValid()) {
            children.push_back(std::move(parsedChild));
        }
    }
    return true;
}

void AIComponent::Behavior::log(const Behavior& node, int depth)
{
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += node.key.unparse();
    line += ": ";
    for (const Val& arg : node.args) {
        line += arg.unparse();
        line += ' ';
    }
    Kit::log("%s", line.c_str());
    for (const Behavior& child : node.children) {
        log(child, depth + 1);
    }
}

// ---- the component ------------------------------------------------------------------

AIComponent::AIComponent() : AIComponent(std::string(), ValTree(), ValTree())
{
}

// The profile name alone is the cache key: once a name has been parsed, later creatures get that
// tree whatever node they pass. With an empty name the component can be active yet still point at
// the blank tree.
AIComponent::AIComponent(const std::string& name, const ValTree& behaviorNode, const ValTree& settings)
    : active(!behaviorNode.isNull()),
      behavior(&blankBehavior()),
      frequency(settings.getChild("frequency").getFloat()),
      flags(static_cast<uint32_t>(Kit::parseFlags(settings.getChild("flags").getStr(), Words::kAIFlags))),
      pathArea(V3i::ZERO)
{
    if (name.empty() || behaviorNode.isNull()) {
        return;
    }
    Behavior& cached = behaviors()[name];
    // The root is the first child of the profile's node. A null child leaves parsed false, so the
    // next creature of the profile tries again.
    if (!cached.parsed && !cached.parse(behaviorNode.getFirstChild())) {
        Kit::log("Behavior of '%s' nests deeper than %d levels: refused", name.c_str(), kMaxDepth);
    }
    behavior = &cached;
}

AIComponent::AIComponent(MoodType mood)
    : active(mood != kMoodTree), behavior(&blankBehavior()), mood(mood), pathArea(V3i::ZERO)
{
}

bool AIComponent::empty() const
{
    return !active;
}

bool AIComponent::operator==(const AIComponent& o) const
{
    // Trees are compared by address, which is enough because creatures of one profile share the
    // cached root.
    return active == o.active && behavior == o.behavior && timer == o.timer && delay == o.delay &&
           elapsed == o.elapsed && dir == o.dir && intelligence == o.intelligence &&
           frequency == o.frequency && vector == o.vector && target == o.target &&
           targetFilter == o.targetFilter && flags == o.flags && mode == o.mode &&
           spawnCount == o.spawnCount && label == o.label && mood == o.mood && path == o.path &&
           pathArea == o.pathArea;
}

void AIComponent::setMood(MoodType newMood)
{
    if (newMood != mood) {
        mood = newMood;
        timer = kTimerNotStarted;
    }
}

void AIComponent::setLabel(const std::string& newText)
{
    const size_t at = label.find(newText);
    if (at == std::string::npos) {
        label = newText;
        return;
    }
    // Only what follows the first match counts, and anything before it is lost. Label "attack2"
    // with new text "attack" leaves "2", read as 2, and becomes "attack3"; a bare "attack" becomes
    // "attack2".
    const char* rest = label.c_str() + at + newText.size();
    long repeat = 2;
    if (*rest != '\0') {
        errno = 0;
        const long before = std::strtol(rest, nullptr, 10);
        // A count too large to read stays where it is rather than wrapping.
        repeat = (errno == ERANGE || before == LONG_MAX) ? before : before + 1;
    }
    label = newText + std::to_string(repeat);
}

void AIComponent::purge()
{
    behaviors().clear();
}
