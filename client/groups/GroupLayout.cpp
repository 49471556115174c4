/*
 * Gives the group windows one common header across the full width; their rows start right below
 * it, at GROUP_HEADER_HEIGHT.
 */
#include "groups/GroupLayout.h"

#include "common/ClientText.h"

namespace {
constexpr int HEADER_PICTURE_GROUP = 3;
} // namespace

void SetUpGroupHeader(CContactHeader& header, const ContactEntry& entry, int nWidth)
{
    header.SetPos(0, 0, nWidth, GROUP_HEADER_HEIGHT, 0);
    header.m_nPictureKind = HEADER_PICTURE_GROUP;
    header.m_bArrow = 0; // the header leads nowhere from these windows
    header.SetText(entry.m_strGroupName.GetBuffer());
    header.m_strNumber = UintToString(entry.m_nGroupNumber);
}
