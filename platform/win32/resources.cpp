// The registered resource tables and the Load* calls that read them.
//
// Resources are found by instance (NULL meaning the process's own) and by integer id
// (MAKEINTRESOURCEW); named resources are not kept. A missing table answers
// ERROR_RESOURCE_TYPE_NOT_FOUND, a missing id ERROR_RESOURCE_NAME_NOT_FOUND. Icons and loaded
// accelerator tables keep one handle per instance and id, as the platform's loaded resources do;
// every LoadMenuW makes a new menu.
#include <algorithm>

#include "platform/win32/resource_lookup.h"
#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

struct Menu {
  struct Item {
    std::u16string text;
    UINT id = 0;
    HMENU popup = nullptr;
  };
  std::vector<Item> items;
};

struct Store {
  std::map<HINSTANCE, std::shared_ptr<const ResourceTable>> tables;
  // Replaced tables stay alive: LoadStringW may have handed out pointers into them.
  std::vector<std::shared_ptr<const ResourceTable>> retired;
  std::map<std::pair<HINSTANCE, WORD>, HICON> icons;
  std::map<std::pair<HINSTANCE, WORD>, HACCEL> accelerators;
  std::map<uintptr_t, Menu> menus;
  uintptr_t nextIcon = 0x50010;
  uintptr_t nextMenu = 0x60010;
};

Store& R() {
  static auto* store = new Store;
  return *store;
}

constexpr uintptr_t kStockIconBase = 0x4F000;
constexpr uintptr_t kStockCursorBase = 0x4F800;

HINSTANCE Normalized(HINSTANCE instance) { return instance ? instance : ProcessInstance(); }

const ResourceTable* TableOf(HINSTANCE instance) {
  auto found = R().tables.find(Normalized(instance));
  if (found == R().tables.end()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return found->second.get();
}

// The id of an integer resource name; none (with the error set) for a string name.
std::optional<WORD> IdOf(LPCWSTR name) {
  if (name == nullptr || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  return static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
}

HMENU BuildMenu(const std::vector<MenuItemTemplate>& items) {
  Menu menu;
  for (const MenuItemTemplate& item : items) {
    Menu::Item entry;
    entry.text = item.text;
    entry.id = item.id;
    if (!item.popup.empty()) entry.popup = BuildMenu(item.popup);
    menu.items.push_back(entry);
  }
  uintptr_t value = R().nextMenu;
  R().nextMenu += 2;
  R().menus[value] = std::move(menu);
  return reinterpret_cast<HMENU>(value);
}

void DestroyMenuTree(HMENU handle) {
  auto found = R().menus.find(reinterpret_cast<uintptr_t>(handle));
  if (found == R().menus.end()) return;
  Menu menu = std::move(found->second);
  R().menus.erase(found);
  for (const Menu::Item& item : menu.items) {
    if (item.popup) DestroyMenuTree(item.popup);
  }
}

Menu* MenuOf(HMENU handle) {
  auto found = R().menus.find(reinterpret_cast<uintptr_t>(handle));
  if (found == R().menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return &found->second;
}

}  // namespace

std::optional<DialogTemplate> FindDialogTemplate(HINSTANCE instance, LPCWSTR name) {
  Guard lock(StateLock());
  const ResourceTable* table = TableOf(instance);
  if (!table) return std::nullopt;
  std::optional<WORD> id = IdOf(name);
  if (!id) return std::nullopt;
  auto found = table->dialogs.find(*id);
  if (found == table->dialogs.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  return found->second;
}

}  // namespace nubo::win32::user

namespace nubo::win32 {

void RegisterResources(HINSTANCE instance, ResourceTable table) {
  using namespace nubo::win32::user;
  Guard lock(StateLock());
  HINSTANCE key = Normalized(instance);
  auto& slot = R().tables[key];
  if (slot) R().retired.push_back(slot);
  slot = std::make_shared<const ResourceTable>(std::move(table));
  // Handles of the old tables answer for the old contents no more.
  for (auto it = R().accelerators.begin(); it != R().accelerators.end();) {
    it = it->first.first == key ? R().accelerators.erase(it) : std::next(it);
  }
}

}  // namespace nubo::win32

using namespace nubo::win32::user;

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (buffer == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return 0;
  }
  Guard lock(StateLock());
  const nubo::win32::ResourceTable* table = TableOf(instance);
  const std::u16string* found = nullptr;
  if (table) {
    auto entry = table->strings.find(id);
    // An empty string cannot be told from a missing one, as on the platform.
    if (entry != table->strings.end() && !entry->second.empty()) {
      found = &entry->second;
    } else {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    }
  }
  if (!found) {
    if (bufferMax > 0) buffer[0] = 0;
    return 0;
  }
  const std::u16string& text = *found;
  if (bufferMax == 0) {
    // The platform's form: a read-only pointer to the text itself, which is not NUL-terminated.
    *reinterpret_cast<const WCHAR**>(buffer) = text.data();
    return static_cast<int>(text.size());
  }
  if (bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int count = std::min<int>(static_cast<int>(text.size()), bufferMax - 1);
  std::copy(text.begin(), text.begin() + count, buffer);
  buffer[count] = 0;
  return count;
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  Guard lock(StateLock());
  if (instance == nullptr) {
    // The system's icons (IDI_APPLICATION and its neighbours).
    std::optional<WORD> id = IdOf(name);
    if (!id || *id < 32512 || *id > 32518) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return reinterpret_cast<HICON>(kStockIconBase + (*id - 32512u));
  }
  const nubo::win32::ResourceTable* table = TableOf(instance);
  if (!table) return nullptr;
  std::optional<WORD> id = IdOf(name);
  if (!id) return nullptr;
  if (!table->icons.count(*id)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HICON& icon = R().icons[{Normalized(instance), *id}];
  if (!icon) {
    icon = reinterpret_cast<HICON>(R().nextIcon);
    R().nextIcon += 2;
  }
  return icon;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  std::optional<WORD> id = IdOf(name);
  // Only the system's cursors exist (IDC_ARROW 32512 to IDC_HAND 32649 and those between).
  if (instance != nullptr || !id || *id < 32512 || *id > 32651) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(kStockCursorBase + (*id - 32512u));
}

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
  Guard lock(StateLock());
  const nubo::win32::ResourceTable* table = TableOf(instance);
  if (!table) return nullptr;
  std::optional<WORD> id = IdOf(name);
  if (!id) return nullptr;
  auto found = table->accelerators.find(*id);
  if (found == table->accelerators.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HACCEL& handle = R().accelerators[{Normalized(instance), *id}];
  if (!handle || !AcceleratorTableExists(handle)) handle = NewAcceleratorTable(found->second);
  return handle;
}

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  Guard lock(StateLock());
  const nubo::win32::ResourceTable* table = TableOf(instance);
  if (!table) return nullptr;
  std::optional<WORD> id = IdOf(name);
  if (!id) return nullptr;
  auto found = table->menus.find(*id);
  if (found == table->menus.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return BuildMenu(found->second);
}

BOOL WINAPI DestroyMenu(HMENU menu) {
  Guard lock(StateLock());
  if (!MenuOf(menu)) return FALSE;
  DestroyMenuTree(menu);
  return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
  Guard lock(StateLock());
  Menu* m = MenuOf(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].popup;
}

int WINAPI GetMenuItemCount(HMENU menu) {
  Guard lock(StateLock());
  Menu* m = MenuOf(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
  Guard lock(StateLock());
  Menu* m = MenuOf(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const Menu::Item& item = m->items[static_cast<size_t>(position)];
  return item.popup ? static_cast<UINT>(-1) : item.id;
}
