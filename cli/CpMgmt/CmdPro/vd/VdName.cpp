#include "cli/CpMgmt/CmdPro/vd/VdName.h"

#include "cli/ThMesg/Resource.h"

namespace vdname {

Verdict judge(const std::string& name) {
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return Verdict::NotPrintable;
    }
    return name.size() > kMaxChars ? Verdict::TooLong : Verdict::Taken;
}

std::string notPrintableMessage() {
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    return std::string(res->STR_VD_OBJ) + " name can hold only printable ASCII characters";
}

}  // namespace vdname
