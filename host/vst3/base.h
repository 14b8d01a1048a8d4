// The VST 3 binary interface, base part: the scalar types, result codes and interface identifiers,
// FUnknown, the byte stream, the plug-in base and the class factory. Declared from the published
// facts of the interface; no SDK header is used. Every record's size and every field's offset is
// asserted below for the three targets: Linux x86-64, Windows x86-64 and 32-bit Windows.
//
// An interface is a C++ class of pure virtual methods and nothing else (no destructor, no data):
// its vtable is then the interface's table of methods on every one of these compilers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define VST3CALL __stdcall
#else
#define VST3CALL
#endif

#if !defined(_WIN32)
static_assert(sizeof(void*) == 8, "VST 3 on Linux is declared for x86-64 only");
#endif

// Structures are packed to 16 on 64-bit targets and to 8 on 32-bit Windows, as the interface
// defines; with natural alignment everywhere this changes nothing, and the asserts prove it.
#if defined(_WIN32) && !defined(_WIN64)
#define VST3_PACK_PUSH _Pragma("pack(push, 8)")
#else
#define VST3_PACK_PUSH _Pragma("pack(push, 16)")
#endif
#define VST3_PACK_POP _Pragma("pack(pop)")

namespace vst3 {

inline constexpr bool kWide = sizeof(void*) == 8;  // 64-bit target

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TBool = uint8;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using CString = const char*;
using FIDString = const char*;
using TUID = char[16];

// ---- Result codes -------------------------------------------------------------------------------
// The COM HRESULTs on Windows, small numbers elsewhere.
using tresult = int32;
#if defined(_WIN32)
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFF);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000E);
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// ---- Interface and class identifiers ------------------------------------------------------------
// Written as four 32-bit words. In memory the words are big-endian on Linux; on Windows the bytes
// follow the COM GUID: the first word and the two halves of the second little-endian, the rest
// big-endian.
struct Uid {
    char bytes[16];

    bool operator==(const Uid& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
    bool is(const char* other) const { return other != nullptr && std::memcmp(bytes, other, 16) == 0; }
};

constexpr Uid makeUid(uint32 a, uint32 b, uint32 c, uint32 d) {
    Uid uid{};
    auto put = [&uid](int at, uint32 word, bool littleEndian) {
        for (int i = 0; i < 4; ++i)
            uid.bytes[at + i] = static_cast<char>(word >> (littleEndian ? 8 * i : 24 - 8 * i));
    };
#if defined(_WIN32)
    put(0, a, true);
    uid.bytes[4] = static_cast<char>(b >> 16), uid.bytes[5] = static_cast<char>(b >> 24);
    uid.bytes[6] = static_cast<char>(b), uid.bytes[7] = static_cast<char>(b >> 8);
#else
    put(0, a, false);
    put(4, b, false);
#endif
    put(8, c, false);
    put(12, d, false);
    return uid;
}

// ---- FUnknown -----------------------------------------------------------------------------------
class FUnknown {
public:
    static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    virtual tresult VST3CALL queryInterface(const TUID iid, void** object) = 0;
    virtual uint32 VST3CALL addRef() = 0;
    virtual uint32 VST3CALL release() = 0;
};

// ---- IBStream -----------------------------------------------------------------------------------
class IBStream : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    virtual tresult VST3CALL read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult VST3CALL write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult VST3CALL seek(int64 position, int32 mode, int64* result) = 0;
    virtual tresult VST3CALL tell(int64* position) = 0;
};

// ---- IPluginBase --------------------------------------------------------------------------------
class IPluginBase : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult VST3CALL initialize(FUnknown* context) = 0;
    virtual tresult VST3CALL terminate() = 0;
};

// ---- The class factory --------------------------------------------------------------------------
VST3_PACK_PUSH

struct PFactoryInfo {
    enum FactoryFlags : int32 { kNoFlags = 0, kClassesDiscardable = 1, kLicenseCheck = 2, kComponentNonDiscardable = 8,
                                kUnicode = 16 };
    char vendor[64];
    char url[256];
    char email[128];
    int32 flags;
};

inline constexpr int32 kManyInstances = 0x7FFFFFFF;  // a class's cardinality

struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
};

struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
    uint32 classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char category[32];
    char16 name[64];
    uint32 classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

VST3_PACK_POP

inline constexpr uint32 kClassDistributable = 1;  // PClassInfo2::classFlags: component and controller may be apart

class IPluginFactory : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult VST3CALL getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 VST3CALL countClasses() = 0;
    virtual tresult VST3CALL getClassInfo(int32 index, PClassInfo* info) = 0;
    virtual tresult VST3CALL createInstance(FIDString cid, FIDString iid, void** object) = 0;
};

class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult VST3CALL getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult VST3CALL getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult VST3CALL setHostContext(FUnknown* context) = 0;
};

// The module's exported entry points.
using GetFactoryProc = IPluginFactory*(VST3CALL*)();
#if defined(_WIN32)
using InitModuleProc = bool(VST3CALL*)();  // InitDll, ExitDll
#else
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);  // ModuleEntry
using ModuleExitProc = bool (*)();                             // ModuleExit
#endif

// The category of an audio processor class, and its sub-categories.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";

// ---- Layout --------------------------------------------------------------------------------------
static_assert(sizeof(Uid) == 16);
#if defined(_WIN32)
static_assert(makeUid(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10).bytes[0] == 0x04 &&
              makeUid(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10).bytes[4] == 0x06 &&
              makeUid(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10).bytes[6] == 0x08);
#else
static_assert(makeUid(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10).bytes[0] == 0x01 &&
              makeUid(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10).bytes[7] == 0x08);
#endif
static_assert(makeUid(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10).bytes[8] == 0x09 &&
              makeUid(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10).bytes[15] == 0x10);
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, cardinality) == 16 &&
              offsetof(PClassInfo, category) == 20 && offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(FUnknown) == sizeof(void*), "an interface is its vtable pointer alone");

}  // namespace vst3
