#pragma once
// The cover picture of the binder a binder model shows.
#include <QImage>

class BoardViewModel;

namespace BoardViewModelExtension {

// The model's thumbnail file, else "ravelo_homedefaultthumbimage".
QImage getThumbnailImage(const BoardViewModel* model);

}  // namespace BoardViewModelExtension
