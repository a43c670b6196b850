// An owning list of strings: what splitting tagged text returns.
#pragma once

#include "framework/collections/FCCollection.h"
#include "framework/text/FCString.h"

class FCStrings : public __FCCollection {
 public:
  const char* ClassName() const override { return "FCStrings"; }
  FCString* GetItemAt(int index) const { return static_cast<FCString*>(__FCCollection::GetItemAt(index)); }
};
