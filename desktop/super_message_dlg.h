// The modal message window for read, write and database errors. A message that comes while
// another is shown (from a timer inside its modal loop) waits and is shown after it.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace corvane::desktop {

class TSuperMessageDlg : public vcl::TForm {
 public:
  explicit TSuperMessageDlg(vcl::TComponent* owner);
  // Caption and message, the plain beep, then the window modally. Called while a message is
  // shown it queues this one and returns at once.
  void ShowSuperMessage(const std::string& caption, const std::string& message);
  void OKBtnClick(vcl::TComponent* Sender);
  // Messages waiting behind the one shown.
  std::size_t Waiting() const { return queue_.size(); }

  vcl::TBevel* Bevel1 = nullptr;
  vcl::TImage* Image = nullptr;
  vcl::TRichEdit* Message = nullptr;
  vcl::TBitBtn* OKBtn = nullptr;

 private:
  std::deque<std::pair<std::string, std::string>> queue_;
  bool showing_ = false;
};

}  // namespace corvane::desktop
