// OleCreate over the registry, OleSetContainedObject, and the published interface identifiers.
#include "platform/win32/ole.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/player/shockwave_flash.h"
#include "platform/win32/ddraw.h"
#include "tests/platform/layer_seam.h"

namespace {

// The class id the fixture registers for each test. Its first field ends in 0D, so the ids ending
// in 0E and 0F used further down are sure to be different ones.
constexpr CLSID kEmbeddable = {0x0BADF00D, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};

std::string Format(const GUID& g) {
  // The text has 32 digits and 4 dashes, 36 characters, so with the terminator it needs 37 of the
  // 40.
  char text[40];
  // The first three fields are printed as numbers and Data4 byte by byte, which gives the registry
  // form whatever the byte order of the host. Data1 is cast because it is an unsigned long on
  // Windows, while %08X takes an unsigned int.
  std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.Data1),
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return text;
}

// Each id is compared as text, so a mismatch prints both values in the form the documentation
// uses. A wrong digit would otherwise only show up as an E_NOINTERFACE from some unrelated object.
TEST(InterfaceIds, ArePublishedValues) {
  struct Row {
    const char* name;
    GUID id;
    const char* text;
  };
  const Row rows[] = {
      {"IUnknown", IID_IUnknown, "00000000-0000-0000-C000-000000000046"},
      {"IDispatch", IID_IDispatch, "00020400-0000-0000-C000-000000000046"},
      {"IStorage", IID_IStorage, "0000000B-0000-0000-C000-000000000046"},
      {"IOleObject", IID_IOleObject, "00000112-0000-0000-C000-000000000046"},
      {"IOleInPlaceObject", IID_IOleInPlaceObject, "00000113-0000-0000-C000-000000000046"},
      {"IOleWindow", IID_IOleWindow, "00000114-0000-0000-C000-000000000046"},
      {"IOleInPlaceUIWindow", IID_IOleInPlaceUIWindow, "00000115-0000-0000-C000-000000000046"},
      {"IOleInPlaceFrame", IID_IOleInPlaceFrame, "00000116-0000-0000-C000-000000000046"},
      {"IOleClientSite", IID_IOleClientSite, "00000118-0000-0000-C000-000000000046"},
      {"IOleInPlaceSite", IID_IOleInPlaceSite, "00000119-0000-0000-C000-000000000046"},
      {"IOleInPlaceSiteEx", IID_IOleInPlaceSiteEx, "9C2CAD80-3424-11CF-B670-00AA004CD6D8"},
      {"IOleInPlaceSiteWindowless", IID_IOleInPlaceSiteWindowless, "922EADA0-3424-11CF-B670-00AA004CD6D8"},
      {"IConnectionPointContainer", IID_IConnectionPointContainer, "B196B284-BAB4-101A-B69C-00AA00341D07"},
      {"IConnectionPoint", IID_IConnectionPoint, "B196B286-BAB4-101A-B69C-00AA00341D07"},
      {"IServiceProvider", IID_IServiceProvider, "6D5140C1-7436-11CE-8034-00AA006009FA"},
      {"CLSID_DirectDraw", CLSID_DirectDraw, "D7B70EE0-4340-11CF-B063-0020AFC2CD35"},
      {"IDirectDraw3", IID_IDirectDraw3, "618F8AD4-8B7A-11D0-8FCC-00C04FD9189D"},
      {"IDirectDraw4", IID_IDirectDraw4, "9C59509A-39BD-11D1-8C4A-00C04FD930C5"},
      {"CLSID_ShockwaveFlash", ShockwaveFlashObjects::CLSID_ShockwaveFlash, "D27CDB6E-AE6D-11CF-96B8-444553540000"},
      {"IShockwaveFlash", ShockwaveFlashObjects::IID_IShockwaveFlash, "D27CDB6C-AE6D-11CF-96B8-444553540000"},
      {"_IShockwaveFlashEvents", ShockwaveFlashObjects::DIID__IShockwaveFlashEvents,
       "D27CDB6D-AE6D-11CF-96B8-444553540000"},
  };
  for (const Row& row : rows) EXPECT_EQ(Format(row.id), row.text) << row.name;
}

// A client site that only counts references.
class CountingSite final : public IOleClientSite {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // The class has a single interface base, so one pointer serves as both the IUnknown and the
    // IOleClientSite face.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 0 rather than 1, so refs is exactly the number of references other code
  // still holds.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Reaching zero deletes nothing: the site is a member of the fixture and ends with it.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  // The out pointer is cleared before the refusal, as COM expects of a failing call, so a caller
  // never reads a stale container.
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
  ULONG refs = 0;
};

// An embeddable object that records which OleCreate steps reached it.
struct Journal {
  // Calls in the order they arrived. The tests compare the whole list, so an extra call or a
  // swapped pair fails just as a missing one does.
  std::vector<std::string> calls;
  // Objects constructed minus objects destroyed; TearDown expects it to be back at 0.
  int alive = 0;
  // The answer of SetClientSite. With a failure here the object logs the call but keeps no
  // reference to the site.
  HRESULT setClientSiteAnswer = S_OK;
  bool persists = true;  // offers IPersistStorage
  HRESULT initNewAnswer = S_OK;
  // The pointer InitNew received, kept only for comparison; no reference is taken on it.
  IStorage* initNewStorage = nullptr;
};

// The journal belongs to the fixture and must outlive the object, because even the destructor
// writes to it. Two interface bases mean two IUnknown bases, so every pointer handed out has to be
// cast to a chosen face first.
class RecordingObject final : public IOleObject, public IPersistStorage {
 public:
  explicit RecordingObject(Journal* journal) : journal_(journal) { ++journal_->alive; }
  ~RecordingObject() {
    // Gives back the reference taken in SetClientSite. Without it site_.refs would stay at 1 after
    // the object is gone and TearDown would fail.
    if (site_) site_->Release();
    --journal_->alive;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // IUnknown is answered with the IOleObject face, because COM identity requires the same
    // pointer for every IUnknown query on an object.
    if (riid == IID_IUnknown || riid == IID_IOleObject) {
      *ppv = static_cast<IOleObject*>(this);
      AddRef();
      return S_OK;
    }
    // The journal is read at query time, so a test can withdraw the storage interface without a
    // second object class.
    if (journal_->persists && riid == IID_IPersistStorage) {
      *ppv = static_cast<IPersistStorage*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first, since refs_ no longer exists once the object has deleted itself.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    // Logged before the answer is chosen, so a refused call appears in the journal too. A null
    // site gets its own text, which lets a test tell handing over from taking back.
    journal_->calls.push_back(site ? "SetClientSite" : "SetClientSite(none)");
    // Returning before any counting keeps a refusal free of side effects: the old site stays and
    // the new one gains no reference.
    if (FAILED(journal_->setClientSiteAnswer)) return journal_->setClientSiteAnswer;
    // The new site is referenced before the old one is released, so setting the same site twice
    // cannot drop its count to zero in between.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  // This method and the others that go through Unexpected are not part of the creation steps under
  // test. A call to one adds an entry that no expected list contains.
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite**) override { return Unexpected("GetClientSite"); }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return Unexpected("SetHostNames"); }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override { return Unexpected("Close"); }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return Unexpected("SetMoniker"); }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return Unexpected("GetMoniker"); }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return Unexpected("InitFromData"); }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return Unexpected("GetClipboardData"); }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override {
    return Unexpected("DoVerb");
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return Unexpected("EnumVerbs"); }
  HRESULT STDMETHODCALLTYPE Update() override { return Unexpected("Update"); }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return Unexpected("IsUpToDate"); }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return Unexpected("GetUserClassID"); }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return Unexpected("GetUserType"); }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return Unexpected("SetExtent"); }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return Unexpected("GetExtent"); }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return Unexpected("Advise"); }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return Unexpected("Unadvise"); }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return Unexpected("EnumAdvise"); }
  // The platform's OleCreate asks it (the layer's does not); nothing special, so it is not journaled.
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    *status = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return Unexpected("SetColorScheme"); }

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return Unexpected("GetClassID"); }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return Unexpected("IsDirty"); }
  // The storage is never used, only noted, which is why OpaqueStorage may return a pointer to
  // something that is no storage at all.
  HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override {
    journal_->calls.push_back("InitNew");
    journal_->initNewStorage = storage;
    return journal_->initNewAnswer;
  }
  HRESULT STDMETHODCALLTYPE Load(IStorage*) override { return Unexpected("Load"); }
  HRESULT STDMETHODCALLTYPE Save(IStorage*, BOOL) override { return Unexpected("Save"); }
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return Unexpected("SaveCompleted"); }
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return Unexpected("HandsOffStorage"); }

 private:
  // Answering E_NOTIMPL alone could go unnoticed if the caller ignores it; the journal entry makes
  // the exact comparison in the test fail.
  HRESULT Unexpected(const char* name) {
    journal_->calls.push_back(std::string("unexpected ") + name);
    return E_NOTIMPL;
  }
  Journal* journal_;
  IOleClientSite* site_ = nullptr;
  // Starts at 0, so whoever constructs the object must call AddRef before anything that might call
  // Release. The factory in SetUp does so.
  ULONG refs_ = 0;
};

// Registers a class whose factory builds RecordingObjects tied to the fixture's journal. After
// each test TearDown checks that no object and no site reference is left over, so single tests
// need not repeat that.
class OleCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    class_.emplace(kEmbeddable, [this](REFIID riid, void** ppv) {
      auto* object = new RecordingObject(&journal_);
      // Holds the object during the query. On success the count goes 0, 1, 2, 1 and the caller
      // owns the last reference; on a refused riid it goes 0, 1, 0 and the Release below deletes
      // the object.
      object->AddRef();
      HRESULT hr = object->QueryInterface(riid, ppv);
      object->Release();
      return hr;
    });
  }
  void TearDown() override {
    // Undoes SetUp in reverse, so the class goes while COM is still initialised. The counts are
    // checked last, when nothing can release any more.
    class_.reset();
    CoUninitialize();
    EXPECT_EQ(journal_.alive, 0);
    EXPECT_EQ(site_.refs, 0u);
  }
  Journal journal_;
  CountingSite site_;
  // Optional, so that it can be filled after CoInitialize and emptied before CoUninitialize
  // instead of living as long as the fixture.
  std::optional<nubo::test::ScopedTestClass> class_;
};

TEST_F(OleCreateTest, CreatesTheClassAndHandsItTheClientSite) {
  NUBO_LAYER_ONLY(
      "OleCreate without a storage: the platform does not accept a null storage (Wine faults); the layer skips the "
      "storage step");
  IOleObject* object = nullptr;
  ASSERT_EQ(OleCreate(kEmbeddable, IID_IOleObject, OLERENDER_NONE, nullptr, &site_, nullptr,
                      reinterpret_cast<void**>(&object)),
            S_OK);
  ASSERT_NE(object, nullptr);
  // The object does offer IPersistStorage here, so the missing InitNew shows that a null storage
  // skips that step.
  EXPECT_EQ(journal_.calls, std::vector<std::string>{"SetClientSite"});
  EXPECT_EQ(site_.refs, 1u);
  // The object knows only IUnknown, IOleObject and IPersistStorage; flagging it as contained is
  // expected to succeed without any further interface.
  EXPECT_EQ(OleSetContainedObject(object, TRUE), S_OK);
  // Zero means that OleCreate handed out exactly one reference and that the call above kept none.
  EXPECT_EQ(object->Release(), 0u);
}

// The object only records the storage it is given. The layer's OleCreate never calls it; the
// platform's writes the class into it, so there it is a real one, in memory.
IStorage* OpaqueStorage() {
#ifdef _WIN32
  // Static, so each call returns the same pointer and a test may compare the recorded storage with
  // a fresh call.
  static IStorage* storage = [] {
    IStorage* made = nullptr;
    StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0, &made);
    return made;
  }();
  return storage;
#else
  // Its address is not null and stays the same for the whole run, which is all the tests need;
  // nothing reads through the cast pointer.
  static int storage;
  return reinterpret_cast<IStorage*>(&storage);
#endif
}

TEST_F(OleCreateTest, AGivenStorageInitialisesTheObjectBeforeItGetsItsSite) {
  void* out = nullptr;
  ASSERT_EQ(OleCreate(kEmbeddable, IID_IOleObject, OLERENDER_NONE, nullptr, &site_, OpaqueStorage(), &out), S_OK);
  // InitNew comes first, so an object already has its storage when it meets its site.
  EXPECT_EQ(journal_.calls, (std::vector<std::string>{"InitNew", "SetClientSite"}));
  EXPECT_EQ(journal_.initNewStorage, OpaqueStorage());
  // The cast back must name the interface that was asked for, because the two faces of the object
  // lie at different addresses.
  EXPECT_EQ(static_cast<IOleObject*>(out)->Release(), 0u);
}

TEST_F(OleCreateTest, WithAStorageTheObjectMustPersistToIt) {
  struct Case {
    const char* label;
    bool persists;
    HRESULT initNew;
    HRESULT expected;
  };
  const Case cases[] = {
      {"no IPersistStorage face", false, S_OK, E_NOINTERFACE},
      {"InitNew refuses", true, E_OUTOFMEMORY, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both cases share the fixture's journal, so what the first one logged must not carry over.
    journal_.calls.clear();
    journal_.persists = c.persists;
    journal_.initNewAnswer = c.initNew;
    // A non-null marker: finding null afterwards proves that OleCreate cleared the pointer on
    // failure.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(OleCreate(kEmbeddable, IID_IOleObject, OLERENDER_NONE, nullptr, &site_, OpaqueStorage(), &out),
              c.expected);
    EXPECT_EQ(out, nullptr);
    // Checked inside the loop, so a leak is reported under the label of the case that caused it.
    EXPECT_EQ(journal_.alive, 0) << "the object is freed";
    EXPECT_EQ(site_.refs, 0u) << "the object never got the site";
  }
}

TEST_F(OleCreateTest, AnUnregisteredClassAnswersClassNotRegistered) {
  const CLSID missing = {0x0BADF00E, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(OleCreate(missing, IID_IOleObject, OLERENDER_NONE, nullptr, &site_, nullptr, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  // The factory never ran, since any object that got as far as its site would have logged it.
  EXPECT_TRUE(journal_.calls.empty());
}

TEST_F(OleCreateTest, AMissingInterfaceGivesTheSiteBackAndFreesTheObject) {
  NUBO_LAYER_ONLY(
      "OleCreate without a storage: the platform does not accept a null storage (Wine faults); the layer skips the "
      "storage step");
  const IID missing = {0x0BADF00F, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(OleCreate(kEmbeddable, missing, OLERENDER_NONE, nullptr, &site_, nullptr, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The site was set before the interface was found missing, so it has to be taken back. Had the
  // factory itself been asked for the missing interface, it would have failed and this list would
  // be empty.
  EXPECT_EQ(journal_.calls, (std::vector<std::string>{"SetClientSite", "SetClientSite(none)"}));
  // TearDown checks the object is gone and the site holds no reference.
}

TEST_F(OleCreateTest, ARefusedClientSiteFailsTheCreation) {
  NUBO_LAYER_ONLY(
      "OleCreate without a storage: the platform does not accept a null storage (Wine faults); the layer skips the "
      "storage step");
  // SetClientSite now fails before it takes a reference, so TearDown's check on site_.refs also
  // covers this path.
  journal_.setClientSiteAnswer = E_UNEXPECTED;
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(OleCreate(kEmbeddable, IID_IOleObject, OLERENDER_NONE, nullptr, &site_, nullptr, &out), E_UNEXPECTED);
  EXPECT_EQ(out, nullptr);
}

TEST_F(OleCreateTest, BadArguments) {
  NUBO_LAYER_ONLY(
      "a null out pointer and an unknown render option are refused; the platform leaves them undefined (Wine faults)");
  EXPECT_EQ(OleCreate(kEmbeddable, IID_IOleObject, OLERENDER_NONE, nullptr, &site_, nullptr, nullptr), E_INVALIDARG);
  void* out = reinterpret_cast<void*>(0x1);
  // 17 stands for a render option the layer does not know. The out pointer is cleared even though
  // the arguments are refused.
  EXPECT_EQ(OleCreate(kEmbeddable, IID_IOleObject, 17, nullptr, &site_, nullptr, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(OleSetContainedObject(nullptr, TRUE), E_INVALIDARG);
  // The arguments are checked before any object is given a site or a storage.
  EXPECT_TRUE(journal_.calls.empty());
}

}  // namespace
