// The MPI TOOLBOX clean request (tool 0) that returns flash regions of an IT
// adapter to their defaults, and its reply; shared by the HBA access library
// and the stand-in adapter firmware. Offsets as the published MPI 2 interface
// places them.
#pragma once

#include <cstddef>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/PelUtil/TvTypes.h"

constexpr U8 KX_MPI2_TOOLBOX_CLEAN_TOOL = 0x00;

// Clean flags the tool sends: every persistent configuration page, the
// manufacturing pages included, and the persistent pages but those.
constexpr U32 KX_MPI2_TOOLBOX_CLEAN_ALL_PERSIST_PAGES = 0x04000000;
constexpr U32 KX_MPI2_TOOLBOX_CLEAN_OTHER_PERSIST_PAGES = 0x20000000;

constexpr U32 KX_MPI2_TOOLBOX_CLEAN_REQUEST_SIZE = 16;
constexpr U32 KX_MPI2_TOOLBOX_CLEAN_REPLY_SIZE = 20;

#pragma pack(push, 1)

struct KX_MPI2_TOOLBOX_CLEAN_REQUEST {
    KX_MPI2_REQUEST_HEAD(Tool);
    U32 Flags;
};

struct KX_MPI2_TOOLBOX_REPLY {
    KX_MPI2_REPLY_HEAD(Tool);
};

#pragma pack(pop)

static_assert(sizeof(KX_MPI2_TOOLBOX_CLEAN_REQUEST) == KX_MPI2_TOOLBOX_CLEAN_REQUEST_SIZE);
static_assert(offsetof(KX_MPI2_TOOLBOX_CLEAN_REQUEST, Tool) == 0);
static_assert(offsetof(KX_MPI2_TOOLBOX_CLEAN_REQUEST, Function) == 3);
static_assert(offsetof(KX_MPI2_TOOLBOX_CLEAN_REQUEST, Flags) == 12);
static_assert(sizeof(KX_MPI2_TOOLBOX_REPLY) == KX_MPI2_TOOLBOX_CLEAN_REPLY_SIZE);
static_assert(offsetof(KX_MPI2_TOOLBOX_REPLY, IOCStatus) == KX_MPI2_REPLY_IOCSTATUS_OFFSET);
static_assert(offsetof(KX_MPI2_TOOLBOX_REPLY, IOCLogInfo) == KX_MPI2_REPLY_IOCLOGINFO_OFFSET);
