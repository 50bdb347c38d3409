#pragma once
// gx::UserDefault: a small persistent key/value store in "UserDefault.xml" in
// the writable folder. Each key is one element under the root
// "userDefaultRoot", in the order keys were first stored, holding its value
// as text: bools as "true"/"false", integers as "%d", floats and doubles as
// "%f", strings as they are, bytes as base64.
//
// Nothing is cached: every get reads and parses the whole file and every set
// or delete writes it again. A key must be a valid XML element name without
// namespace colons (a letter or "_" first, then also digits, "." and "-";
// non-ASCII letters allowed); any other key is refused with a log line, since
// it would leave a file that cannot be read back.
//
// The getters and setters are virtual so that setDelegate can put another
// store in this one's place. Main thread only.

#include <string>

#include "runtime/GXData.h"

namespace gx {

class UserDefault {
public:
    // The store; makes the file when it is missing. Null when the file
    // neither exists nor can be made.
    static UserDefault* getInstance();
    static UserDefault* sharedUserDefault() { return getInstance(); }
    static void destroyInstance();
    static void purgeSharedUserDefault() { destroyInstance(); }
    // Deletes the current store and installs delegate (null allowed).
    static void setDelegate(UserDefault* delegate);

    static bool isXMLFileExist();
    static const std::string& getXMLFilePath();

    // The value stored under key, or the default when the key is null, not
    // stored, or stored without text.
    bool getBoolForKey(const char* key) { return getBoolForKey(key, false); }
    virtual bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }
    virtual int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key) { return getFloatForKey(key, 0.0f); }
    virtual float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }
    virtual double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key) { return getStringForKey(key, ""); }
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    // A copy of the default also when the text decodes to nothing.
    Data getDataForKey(const char* key) { return getDataForKey(key, Data::Null); }
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    // Empty bytes store nothing.
    virtual void setDataForKey(const char* key, const Data& value);

    // Writes are made at once; nothing is left to flush.
    virtual void flush();
    // Removes the key's element; a null or absent key changes nothing.
    virtual void deleteValueForKey(const char* key);

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

protected:
    UserDefault() = default;
    virtual ~UserDefault() = default;

private:
    static bool createXMLFile();
    static void initXMLFilePath();

    static UserDefault* _userDefault;
    static std::string _filePath;
    static bool _isFilePathInitialized;
};

}  // namespace gx
