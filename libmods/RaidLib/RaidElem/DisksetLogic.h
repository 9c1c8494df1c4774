// Which kinds of drive may share one virtual drive: one table for the whole
// process, built from the mixing policy of the first controller whose
// configuration snapshot is taken.
#pragma once

// Drive kinds, the indexes of the table: a drive is solid-state when its media
// type is not 0 (rotational) and SAS when its interface code is 2; every other
// interface counts as SATA.
enum DISK_TYPES {
    HDDSAS = 0,
    HDDSATA = 1,
    SSDSAS = 2,
    SSDSATA = 3,
};

class DisksetLogic {
  public:
    static constexpr int kDiskTypes = 4;

    static DisksetLogic* Getinstance();

    // Only the first call builds the table; later controllers with another
    // policy leave it as it is. Always 0.
    int Init(bool allowMixSSDHDDInLD, bool allowSSDMixInLD, bool allowHDDMixInLD);

    // The table entry; false for an index outside 0 to 3.
    bool isValidDiskCombination(int sourceType, int destinationType) const;

    bool isAllowMixSSDHDDInLD() const { return allowMixSSDHDDInLD; }
    bool isAllowSSDMixInLD() const { return allowSSDMixInLD; }
    bool isAllowHDDMixInLD() const { return allowHDDMixInLD; }

    DisksetLogic(const DisksetLogic&) = delete;
    DisksetLogic& operator=(const DisksetLogic&) = delete;

  private:
    DisksetLogic() = default;
    void BuildTTable();

    bool allowMixSSDHDDInLD = false;
    bool allowSSDMixInLD = false;
    bool allowHDDMixInLD = false;
    bool TTable[kDiskTypes][kDiskTypes] = {};
    bool TableInitialized = false;
};
