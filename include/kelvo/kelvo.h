// Kelvo: file access for audio-sample applications, on host drives and on sampler CD-ROMs.
#pragma once

#include "kelvo/DriveType.h"
#include "kelvo/DruxFile.h"
#include "kelvo/DruxFileRef.h"
#include "kelvo/Export.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FSCopyInfo.h"
#include "kelvo/FSDrux.h"
#include "kelvo/FScan.h"
#include "kelvo/FStat.h"
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/File.h"
#include "kelvo/FileRef.h"
#include "kelvo/Host.h"
#include "kelvo/VDruxInfo.h"
#include "kelvo/VInfo.h"
