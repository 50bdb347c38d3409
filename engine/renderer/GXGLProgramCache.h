#pragma once
// The one place where shader programs are held by key.
//
// The engine's 28 built-in programs are each compiled when first asked for
// (so a GL context must be current then) and stored under its key
// (GLProgram::SHADER_NAME_... and SHADER_3D_...); getPrograms lists only
// those built so far. A built-in that fails to build is logged once and
// left out. Anyone may add programs under keys of their
// own: the game stores its shaders at launch and fetches them by name,
// treating null as a missing shader. The director destroys the cache when it
// resets; the next getInstance makes a new one.
//
// A provider may be set for programs built on first use: a lookup of a key
// not in the cache asks it once, and looks again.
//
// The cache owns one reference to every program in it. Main (GL) thread only.

#include <bitset>
#include <functional>
#include <map>
#include <string>

#include "runtime/GXRef.h"

namespace gx {

class EventDispatcher;
class EventListenerCustom;
class GLProgram;

class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    // Releases the cache and its programs (program states keep their own
    // references).
    static void destroyInstance();
    // Older names of the two above.
    static GLProgramCache* sharedShaderCache() { return getInstance(); }
    static void purgeSharedShaderCache() { destroyInstance(); }

    GLProgramCache();
    ~GLProgramCache() override;

    // Listens for a loaded configuration file, whose
    // light counts the lit programs are compiled with.
    bool init();
    // Builds every built-in not built yet.
    void loadDefaultGLPrograms();
    // Builds an existing program from the sources of built-in kind 0 to 27;
    // false when it fails (logged) or the kind is unknown (program untouched).
    bool loadDefaultGLProgram(GLProgram* program, int kind);
    // Rebuilds every built-in in place after the GL context was lost; one
    // that fails is logged and dropped.
    void reloadDefaultGLPrograms();
    // Rebuilds the three lit programs in place with fresh light counts.
    void reloadDefaultGLProgramsRelativeToLights();
    // The maximum light counts of the configuration as define lines.
    std::string getShaderMacrosForLight() const;

    // Null for a key never added, or added with null, that the provider
    // did not add either.
    GLProgram* getGLProgram(const std::string& key) const;
    // The same for a name like the built-ins' SHADER_NAME_ ones, looked up
    // without making a string of it (every sprite's initialisation asks);
    // null for null.
    GLProgram* getGLProgram(const char* key) const;
    // Called with a key the cache lacks; it may add that key's program with
    // addGLProgram. Not asked again while it runs. Empty: none.
    using Provider = std::function<void(const std::string& key)>;
    // As getGLProgram without asking the provider.
    GLProgram* findGLProgram(const std::string& key) const;
    void setProvider(Provider provider) { _provider = std::move(provider); }
    // Stores the program (null allowed) under the key, releasing a program
    // stored there before.
    void addGLProgram(GLProgram* program, const std::string& key);
    // Ordered with a transparent comparison, so a plain name finds its entry.
    using Programs = std::map<std::string, GLProgram*, std::less<>>;
    const Programs& getPrograms() const { return _programs; }

private:
    bool reloadBuiltIn(const std::string& key, int kind);
    // The entry of the key, compiling it first when it is a built-in not yet
    // asked for; end() when there is none.
    Programs::const_iterator buildBuiltIn(const char* key) const;

    // Filled as the built-ins are first asked for, from const lookups.
    mutable Programs _programs;
    mutable std::bitset<32> _builtInsTried;
    Provider _provider;
    mutable bool _providing = false;
    EventDispatcher* _dispatcher = nullptr;  // retained while listening
    EventListenerCustom* _configListener = nullptr;  // retained
};

}  // namespace gx
