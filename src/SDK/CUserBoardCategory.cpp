/*
 * Builds a category object around the sequence given by the caller.
 */
#include "SDK/CUserBoardCategory.h"

CUserBoardCategory::CUserBoardCategory(qint64 sequence)
    : SdkObject(Kind::UserBoardCategory)
    , m_sequence(sequence)
{
}
