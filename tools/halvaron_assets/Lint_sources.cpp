// The scan of the game's sources for names they ask of the assets by
// literal, each of which the manifest must list.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/Lint_local.h"

namespace assets {

namespace {

struct Literal {
    std::string text;
    int line = 0;
    std::string before;  // the code just before the opening quote, blanks dropped
};

// The string literals of a C++ source, skipping comments and character
// literals; adjacent pieces are not joined.
std::vector<Literal> literalsOf(const std::string& source)
{
    std::vector<Literal> out;
    std::string code;  // the code read so far outside literals and comments, blanks dropped
    int line = 1;
    const size_t size = source.size();
    for (size_t i = 0; i < size; ++i) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && i + 1 < size && source[i + 1] == '/') {
            while (i + 1 < size && source[i + 1] != '\n') {
                ++i;
            }
        } else if (c == '/' && i + 1 < size && source[i + 1] == '*') {
            for (i += 2; i + 1 < size && !(source[i] == '*' && source[i + 1] == '/'); ++i) {
                line += source[i] == '\n' ? 1 : 0;
            }
            ++i;
        } else if (c == '\'') {
            for (++i; i < size && source[i] != '\'' && source[i] != '\n'; ++i) {
                i += source[i] == '\\' ? 1 : 0;
            }
        } else if (c == '"' && !code.empty() && code.back() == 'R') {
            // A raw literal: R"delimiter( ... )delimiter".
            const size_t open = source.find('(', i);
            const std::string close = ")" + source.substr(i + 1, open == std::string::npos ? 0 : open - i - 1) + "\"";
            const size_t end = open == std::string::npos ? std::string::npos : source.find(close, open);
            const size_t stop = end == std::string::npos ? size : end + close.size();
            line += static_cast<int>(std::count(source.begin() + static_cast<long>(i), source.begin() + static_cast<long>(stop), '\n'));
            i = stop - 1;
            code += "\"\"";
        } else if (c == '"') {
            Literal literal;
            literal.line = line;
            literal.before = code.substr(code.size() > 64 ? code.size() - 64 : 0);
            for (++i; i < size && source[i] != '"' && source[i] != '\n'; ++i) {
                if (source[i] == '\\' && i + 1 < size) {
                    literal.text += source[i];
                    ++i;
                }
                literal.text += source[i];
            }
            out.push_back(literal);
            code += "\"\"";
        } else if (c != ' ' && c != '\t' && c != '\r') {
            code += c;
        }
    }
    return out;
}

bool hasEnding(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A literal that names an asset by itself: a name with one of the asset
// extensions or an event path. Suffixes (".png"), ends of paths
// ("/icon.png") and pieces of names built at run time ("%s.png", "a b.png")
// are not names.
bool namesAnAsset(const std::string& text)
{
    if (text.rfind("event:/", 0) == 0) {
        return true;
    }
    if (text.empty() || text[0] == '.' || text[0] == '/' || text.find_first_of(" \t\\") != std::string::npos) {
        return false;
    }
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        if (at + 1 >= text.size() || text[at + 1] != 'd') {
            return false;
        }
    }
    for (const char* extension : {".png", ".wav", ".ogg", ".plist", ".fnt", ".txt", ".bank"}) {
        if (hasEnding(text, extension)) {
            return true;
        }
    }
    return false;
}

// The code of the call a literal is the first argument of, alone or as
// any choice of a "?:" there, as in autoEntity(tiny ? "bushTiny" : "bush",
// at): `before` up to the call's "(". Empty when the literal is a choice
// of anything else. `before` has its blanks dropped and earlier literals
// as "".
std::string firstArgumentCall(const std::string& before)
{
    std::string code = before;
    if (hasEnding(code, "\"\":")) {
        code.resize(code.size() - 3);
        if (!hasEnding(code, "?")) {
            return std::string();
        }
    }
    if (!hasEnding(code, "?")) {
        return code;
    }
    // Back to the "(" that opens the argument, over the condition's own
    // brackets and earlier choices; a "," or the end of a statement first
    // means the literal is no first argument.
    int depth = 0;
    for (size_t at = code.size(); at-- > 0;) {
        const char c = code[at];
        if (c == ')') {
            ++depth;
        } else if (c == '(' && depth > 0) {
            --depth;
        } else if (c == '(') {
            return code.substr(0, at + 1);
        } else if (depth == 0 && (c == ',' || c == ';' || c == '{' || c == '}')) {
            break;
        }
    }
    return std::string();
}

// A literal the code looks a template up by.
bool namesATemplate(const std::string& before)
{
    const std::string call = firstArgumentCall(before);
    for (const char* lookup : {"autoEntity(", "getAnyEntityData(", "getEntityData("}) {
        if (hasEnding(call, lookup)) {
            return true;
        }
    }
    return false;
}

// The profile whose sound key a literal is: the first argument of
// playSound on the shared profile (asked for by its constant, held as
// "common", or through the files' playCommonSound helpers) or on a profile
// asked for by a literal, which is then `previous`. Empty for any other.
std::string soundKeyProfile(const std::string& before, const std::string& previous)
{
    const std::string call = firstArgumentCall(before);
    for (const char* shared :
         {"Profile::get(kCommon)->playSound(", "common->playSound(", "playCommonSound(", "playCommonFluxSound("}) {
        if (hasEnding(call, shared)) {
            return "Common";
        }
    }
    if (call == before && hasEnding(call, "Profile::get(\"\")->playSound(")) {
        return previous;
    }
    return std::string();
}

// The sound keys the manifest lists for each profile.
std::map<std::string, std::set<std::string>> listedSoundKeys(const lint::TextFile& listed)
{
    std::map<std::string, std::set<std::string>> keys;
    for (const ValTree& entry : listed.tree().getChild("profile")) {
        for (const std::string& key : entry.getChild("sounds").getStrs(',')) {
            keys[entry.getKey()].insert(key);
        }
    }
    return keys;
}

}  // namespace

bool scanSources(const std::vector<std::string>& folders, const std::string& manifest,
                 std::vector<LintFinding>& findings, std::string& error)
{
    std::string manifestText;
    if (!readWhole(manifest, manifestText)) {
        error = manifest + ": cannot read the manifest";
        return false;
    }
    lint::TextFile listed;
    listed.read(manifest, manifestText);
    std::set<std::string> names;
    for (const ValTree& kind : listed.tree()) {
        if (lint::isManifestKind(kind.getKey())) {
            for (const ValTree& entry : kind) {
                names.insert(entry.getKey());
            }
        }
    }

    std::vector<std::string> sources;
    for (const std::string& folder : folders) {
        std::error_code failure;
        std::filesystem::recursive_directory_iterator it(folder, failure);
        if (failure) {
            error = folder + ": cannot list the folder";
            return false;
        }
        for (const auto& entry : it) {
            const std::string path = entry.path().string();
            if (entry.is_regular_file() && (hasEnding(path, ".cpp") || hasEnding(path, ".h"))) {
                sources.push_back(path);
            }
        }
    }
    std::sort(sources.begin(), sources.end());

    const std::map<std::string, std::set<std::string>> soundKeys = listedSoundKeys(listed);

    findings.clear();
    for (const std::string& path : sources) {
        std::string source;
        if (!readWhole(path, source)) {
            error = path + ": cannot read the file";
            return false;
        }
        std::string previous;
        for (const Literal& literal : literalsOf(source)) {
            const std::string profile = soundKeyProfile(literal.before, previous);
            previous = literal.text;
            if (!profile.empty()) {
                const auto listedKeys = soundKeys.find(profile);
                if (listedKeys == soundKeys.end() || listedKeys->second.count(literal.text) == 0) {
                    findings.push_back({"source", path, literal.line,
                                        "sound key \"" + literal.text + "\" of the profile \"" + profile +
                                            "\" is not in the manifest " + manifest});
                }
                continue;
            }
            std::string kind;
            std::string name = literal.text;
            if (namesATemplate(literal.before)) {
                // A lookup by path names the template by its first step.
                name = name.substr(0, name.find('.'));
                kind = name.empty() ? std::string() : "template";
            } else if (hasEnding(literal.before, "getLocalizedString(")) {
                kind = "strings key";
            } else if (hasEnding(literal.before, "Profile::get(") && !literal.text.empty()) {
                kind = "profile";
            } else if (namesAnAsset(literal.text)) {
                kind = "asset name";
            }
            if (!kind.empty() && names.count(name) == 0) {
                findings.push_back({"source", path, literal.line,
                                    kind + " \"" + name + "\" is not in the manifest " + manifest});
            }
        }
    }
    return true;
}

}  // namespace assets
