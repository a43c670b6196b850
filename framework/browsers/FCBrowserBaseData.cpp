/*
 * ForEach and FindFirst share one walk. A record comes from CreateAnObject, the first is loaded,
 * and later ones come from LoadNext. The handler's PreProcess comes first, and its IfExist pair
 * runs only once a first record has loaded. The NoInciOther browser can start at a chosen item by
 * loading it directly, then reuses the same onward walk.
 */
#include "framework/browsers/FCBrowserBaseData.h"

#include <memory>

namespace {

// Hands the loaded record and each one after it to Iterate until it or the
// next load refuses; the count of true results.
int IterateOnward(__FCBaseData& record, FCIteratorHandler* handler) {
  int handled = 0;
  do {
    if (!handler->Iterate(&record)) break;
    ++handled;
  } while (record.LoadNext());
  return handled;
}

}  // namespace

int __FCBrowserBaseData::ForEach(FCIteratorHandler* handler) {
  if (!handler->PreProcess()) return 0;
  // The unique_ptr destroys the working record on every return. When PreProcessIfExist refuses,
  // the walk is skipped but PostProcess still runs.
  std::unique_ptr<__FCBaseData> record(CreateAnObject());
  int handled = 0;
  if (record != nullptr && record->LoadFirst() && handler->PreProcessIfExist()) {
    handled = IterateOnward(*record, handler);
    handler->PostProcessIfExist();
  }
  handler->PostProcess();
  return handled;
}

__FCBase* __FCBrowserBaseData::FindFirst(FCIteratorHandler* handler) {
  if (!handler->PreProcess()) return nullptr;
  std::unique_ptr<__FCBaseData> record(CreateAnObject());
  if (record != nullptr && record->LoadFirst() && handler->PreProcessIfExist()) {
    do {
      if (handler->Match(record.get())) {
        handler->PostProcessIfExist();
        // Ownership passes to the caller here; on this path only PostProcessIfExist is called, not
        // PostProcess.
        return record.release();
      }
    } while (record->LoadNext());
  }
  handler->PostProcess();
  return nullptr;
}

__FCNoInciOther* __FCBrowserNoInciOther::LoadAnElement(unsigned short item) {
  std::unique_ptr<__FCBaseData> created(CreateAnObject());
  auto* record = dynamic_cast<__FCNoInciOther*>(created.get());
  if (record == nullptr || !record->Load(item)) return nullptr;
  created.release();
  return record;
}

int __FCBrowserNoInciOther::ToEndFrom(unsigned short item, FCIteratorHandler* handler) {
  std::unique_ptr<__FCNoInciOther> record(LoadAnElement(item));
  return record != nullptr ? IterateOnward(*record, handler) : 0;
}

int __FCBrowserNoInciOther::GetCount() {
  std::unique_ptr<__FCNoInciOther> record(LoadAnElement(0));
  if (record == nullptr) return 0;
  int count = 1;
  while (record->LoadNext()) ++count;
  return count;
}
