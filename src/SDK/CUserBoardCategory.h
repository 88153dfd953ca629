/*
 * Identifies one category by its sequence alone, which is set in the constructor and has no
 * setter.
 */
#pragma once
// A category of the user's binders.
#include "SDK/SdkObject.h"

class CUserBoardCategory;
using CUserBoardCategoryPtr = std::shared_ptr<CUserBoardCategory>;

class CUserBoardCategory : public SdkObject {
public:
    explicit CUserBoardCategory(qint64 sequence);

    qint64 getSequence() const { return m_sequence; }

private:
    qint64 m_sequence = 0;
};

Q_DECLARE_METATYPE(CUserBoardCategoryPtr)
