// BSTRs, variants, apartments and the class registry. This file names nothing of the player
// library on purpose: the control must be found in the registry only because the program links it.
#include "platform/win32/com.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/ddraw.h"
#include "tests/platform/layer_seam.h"

namespace {

constexpr CLSID kTestClass = {0x12345678, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
// Shares no meaning with the class id above. Counted answers for IID_IUnknown alone, so asking it
// for this id ends in E_NOINTERFACE.
constexpr IID kOtherIid = {0x87654321, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
// The player control's class id, written out here so the test does not depend on its header.
constexpr CLSID kPlayerClass = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// A COM object that counts its references and frees itself at 0; `alive` tells whether it did.
class Counted final : public IUnknown {
 public:
  // The count starts at 0, not 1, so whoever creates the object must call AddRef before handing it
  // on. A Release at 0 would wrap the unsigned count and never reach the delete.
  explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
  ~Counted() { --*alive_; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because `delete this` ends the life of refs_, and the
    // return value is still needed after it.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  ULONG refs() const { return refs_; }

 private:
  // Points at a counter owned by the test, which must outlive the object because the destructor
  // writes to it.
  int* alive_;
  ULONG refs_ = 0;
};

// Whether the calling thread has entered an apartment (the layer's own record; the platform's
// answer to the same question on Windows).
bool ThreadHasApartment() {
#ifdef _WIN32
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  return CoGetApartmentType(&type, &qualifier) == S_OK;
#else
  return nubo::win32::ThreadHasApartment();
#endif
}

// Keeps the thread in an apartment for one scope. It expects S_OK, so a thread that has already
// entered one makes the test fail. As the destructor leaves the apartment, a test that stops early
// at an ASSERT still leaves it for the next.
class Apartment {
 public:
  Apartment() { EXPECT_EQ(CoInitialize(nullptr), S_OK); }
  ~Apartment() { CoUninitialize(); }
};

// ---- BSTR ----------------------------------------------------------------------------------------

TEST(Bstr, LengthCountsEmbeddedNulsAndTheTerminatorFollows) {
  // The zero at index 1 would end a terminated string after one character. With the length passed
  // in, all four characters are kept: 4 characters, 8 bytes.
  const char16_t text[] = {u'a', 0, u'b', u'c'};
  BSTR s = SysAllocStringLen(text, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 4u);
  EXPECT_EQ(SysStringByteLen(s), 8u);
  EXPECT_EQ(std::u16string(s, 4), std::u16string(text, 4));
  // The terminator sits at index 4, just past the counted characters, and neither length includes
  // it.
  EXPECT_EQ(s[4], 0);
  // The platform's layout: the byte count stands just before the characters.
  UINT prefix = 0;
  // A BSTR points at its first character, so the count is read from four bytes before it. It holds
  // bytes, hence 8 and not 4.
  std::memcpy(&prefix, reinterpret_cast<char*>(s) - sizeof(UINT), sizeof(UINT));
  EXPECT_EQ(prefix, 8u);
  SysFreeString(s);
}

TEST(Bstr, AllocStringStopsAtTheFirstNul) {
  BSTR s = SysAllocString(u"hello");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(std::u16string(s), u"hello");
  SysFreeString(s);

  // An empty source still gives an allocated string that has to be freed, whereas a null source
  // gives null.
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(Bstr, NullIsTheEmptyString) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);  // allowed, does nothing
}

TEST(Bstr, LengthWithoutSourceGivesZeroedCharacters) {
  BSTR s = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  // The loop runs to index 3 inclusive, so it covers the terminator as well as the three
  // characters.
  for (UINT i = 0; i <= 3; ++i) EXPECT_EQ(s[i], 0) << i;
  SysFreeString(s);
}

// Doubling 0x7FFFFFFF gives 0xFFFFFFFE bytes, which still fits in 32 bits. Adding the 4-byte
// prefix and the 2-byte terminator passes 2^32, so a wrapped size would allocate far too little.
TEST(Bstr, LengthBeyondThePrefixIsRefused) { EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu), nullptr); }

// ---- VARIANT -------------------------------------------------------------------------------------

TEST(Variant, ClearReleasesTheInterfaceAndEmptiesTheVariant) {
  int alive = 0;
  auto* object = new Counted(&alive);
  // Two references: one is handed to the variant, the other keeps the object alive so that refs()
  // can be read after the clear.
  object->AddRef();
  object->AddRef();
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  v.vt = VT_UNKNOWN;
  // Plain assignment adds no reference. The variant takes over one of the two already counted, and
  // VariantClear gives it back, leaving 1.
  v.punkVal = object;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(object->refs(), 1u);
  object->Release();
  EXPECT_EQ(alive, 0);
}

TEST(Variant, ClearOfAStringAndOfNothing) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  // The variant owns the string from here. VariantClear frees it, so a SysFreeString afterwards
  // would free it twice.
  v.bstrVal = SysAllocString(u"text");
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(Variant, ClearOfNoVariantIsRefused) {
  NUBO_LAYER_ONLY("the platform leaves a null variant undefined (it may end the program); the layer refuses it");
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

// ---- apartments ------------------------------------------------------------------------------------

TEST(Apartments, InitialiseCountsAndRefusesAChangeOfKind) {
  EXPECT_FALSE(ThreadHasApartment());
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_TRUE(ThreadHasApartment());
  // S_FALSE still counts as an entry and needs its own CoUninitialize, while the refused change of
  // kind adds nothing. The count therefore stands at 2 here, and it takes two calls to leave.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  EXPECT_TRUE(ThreadHasApartment());
  CoUninitialize();
  EXPECT_FALSE(ThreadHasApartment());
  CoUninitialize();  // one too many does nothing
  // The last exit also forgets the kind, so the thread may now choose the multithreaded one. S_OK
  // rather than S_FALSE shows that the count started again from 0.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

TEST(Apartments, ReservedArgumentsAreRefused) {
  NUBO_LAYER_ONLY("a reserved argument must be null and the platform does not check it; the layer refuses it");
  int reserved = 0;
  EXPECT_EQ(CoInitialize(&reserved), E_INVALIDARG);
  EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
  // Neither refused call entered an apartment, so no CoUninitialize is owed.
  EXPECT_FALSE(ThreadHasApartment());
}

// The rest is the layer's own class table and its built-in DirectDraw object; on Windows the
// platform's registry and DirectDraw answer instead.
#ifndef _WIN32

// ---- the registry ----------------------------------------------------------------------------------

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory captures the fixture by pointer, so it must be unregistered before the fixture
    // is destroyed. TearDown does that.
    nubo::win32::RegisterClassObject(kTestClass, [this](REFIID riid, void** ppv) {
      ++made_;
      auto* object = new Counted(&alive_);
      // The factory holds a reference of its own while it queries. On success the count goes 1, 2,
      // then back to 1 for the caller. On a refusal it goes from 1 to 0 and the object frees
      // itself, where otherwise it would leak.
      object->AddRef();
      HRESULT hr = object->QueryInterface(riid, ppv);
      object->Release();
      return hr;
    });
  }
  void TearDown() override {
    nubo::win32::UnregisterClassObject(kTestClass);
    // Checked after every test of this fixture, so an object leaked by a refused creation shows up
    // here.
    EXPECT_EQ(alive_, 0);
  }

  // Counts runs of the factory, including those whose interface query fails.
  int made_ = 0;
  int alive_ = 0;
};

TEST_F(Registry, CreatesARegisteredClassWithOneReferenceForTheCaller) {
  Apartment apartment;
  void* out = nullptr;
  ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), S_OK);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(made_, 1);
  // A result of 0 proves that the caller held the only reference.
  EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u);
}

TEST_F(Registry, RefusalsLeaveTheOutParameterNone) {
  Apartment apartment;
  int outer = 0;
  // The outer object has a counter of its own, so it does not disturb the alive_ check in
  // TearDown.
  auto* outerObject = new Counted(&outer);
  outerObject->AddRef();
  const CLSID unknown = {0xDEAD, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  struct Row {
    const char* what;
    CLSID clsid;
    IUnknown* outer;
    DWORD context;
    IID iid;
    HRESULT expected;
  };
  // Each row spoils one condition and leaves the others good, so the expected code can come only
  // from that condition.
  const Row rows[] = {
      {"unknown class", unknown, nullptr, CLSCTX_ALL, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"no in-process server in the context", kTestClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
       REGDB_E_CLASSNOTREG},
      {"aggregation", kTestClass, outerObject, CLSCTX_ALL, IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"interface the class lacks", kTestClass, nullptr, CLSCTX_ALL, kOtherIid, E_NOINTERFACE},
  };
  for (const Row& row : rows) {
    // Starts as a non-null value, so finding null afterwards proves that the call wrote it.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(row.clsid, row.outer, row.context, row.iid, &out), row.expected) << row.what;
    EXPECT_EQ(out, nullptr) << row.what;
  }
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
  outerObject->Release();
}

TEST_F(Registry, NeedsAnApartment) {
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out), CO_E_NOTINITIALIZED);
  EXPECT_EQ(out, nullptr);
  // The apartment is checked before the factory runs, so no object is made.
  EXPECT_EQ(made_, 0);
}

TEST_F(Registry, UnregisterAndRegisterAgain) {
  Apartment apartment;
  void* out = nullptr;
  // The result tells whether the class was there to remove: true the first time, false the second.
  EXPECT_TRUE(nubo::win32::UnregisterClassObject(kTestClass));
  EXPECT_FALSE(nubo::win32::UnregisterClassObject(kTestClass));
  EXPECT_FALSE(nubo::win32::IsClassRegistered(kTestClass));
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
  // Calling the fixture's own SetUp registers the same factory again, and TearDown then removes it
  // as usual.
  SetUp();
  EXPECT_TRUE(nubo::win32::IsClassRegistered(kTestClass));
  ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
}

// DirectDraw is the layer's own class; the player's is there because the tests' setup registers
// it, as start-up does, by an explicit call (a static initialiser in a static library vanished
// from programs that named nothing else in its object file).
TEST(BuiltInClasses, DirectDrawIsBuiltInAndThePlayerControlIsRegisteredBySetup) {
  EXPECT_TRUE(nubo::win32::IsClassRegistered(CLSID_DirectDraw));
  EXPECT_TRUE(nubo::win32::IsClassRegistered(kPlayerClass));
}

// ---- DirectDraw ------------------------------------------------------------------------------------

TEST(DirectDraw, CreatedAsAtStartUpItInitialisesAndDoesNothingElse) {
  Apartment apartment;
  // Compared as a difference, so objects that were alive before this test do not matter.
  const long before = nubo::win32::LiveDirectDrawObjects();
  IDirectDraw4* dd = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_ALL, IID_IDirectDraw4, reinterpret_cast<void**>(&dd)),
            S_OK);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), before + 1);
  EXPECT_EQ(dd->Initialize(nullptr), DD_OK);
  DWORD frequency = 1234;
  EXPECT_EQ(dd->GetMonitorFrequency(&frequency), DDERR_UNSUPPORTED);
  // The failed call leaves the caller's variable as it was.
  EXPECT_EQ(frequency, 1234u);

  void* other = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(dd->QueryInterface(IID_IDirectDraw3, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(dd->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // Both interfaces share one address, as COM requires the IUnknown pointer to identify the
  // object. The query took the count to 2, so the two releases return 1 and 0.
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(dd));
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(dd->Release(), 0u);
  EXPECT_EQ(nubo::win32::LiveDirectDrawObjects(), before);
}

TEST(DirectDraw, RestoredAfterUnregistering) {
  Apartment apartment;
  ASSERT_TRUE(nubo::win32::UnregisterClassObject(CLSID_DirectDraw));
  void* out = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw4, &out),
            REGDB_E_CLASSNOTREG);
  // Puts the built-in class back. Without it, later tests in the same process that create
  // DirectDraw objects would find no class.
  nubo::win32::RegisterDirectDrawClass();
  ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw4, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
}

#endif  // !_WIN32

}  // namespace
