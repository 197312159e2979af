// An error result of a control call, raised by the operations that must not go on after it and
// caught at the boundary of the operation that made them.
#pragma once

#include "platform/win32/base.h"

struct ComError {
  HRESULT result;
};

inline void ThrowIfFailed(HRESULT result) {
  if (FAILED(result)) throw ComError{result};
}
