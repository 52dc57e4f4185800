// FString::Copy2 for a paste: a paste off a sampler disc hands its read-ahead plan on to the
// reads of the files it copies.
#pragma once

#include "kelvo/FSCopyInfo.h"
#include "kelvo/FString.h"
#include "sampler/DruxReadAhead.h"

namespace Kelvo {

// source.Copy2(destination, info), a sampler source opening under the plan `ahead` (null:
// none, as Copy2 has it).
bool CopyUnderReadAhead(const FString& source, const FString& destination, FSCopyInfo* info,
                        DruxReadAhead* ahead);

}  // namespace Kelvo
