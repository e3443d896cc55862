/*
 * Builds the text-entry row views of the onboarding forms on a shared base. BussinessRowCell
 * creates the hairlines, title and required mark. BussinessFieldCell adds one text field; it is
 * that field's delegate and routes its change notifications to the virtual fieldTextDidChange.
 * Each concrete row view calls its base init first, then adds its own controls and lays them out
 * after the base layout. setModel keeps the record and copies its texts and flags into the views,
 * while edits, taps and Return presses go out to a weak delegate or move the focus by tag.
 */
#include "onboarding_kit/form_cells/bussiness_cells.h"

#include <algorithm>

#include "account/sms_code.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "onboarding_kit/form_cells/row_binding.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/base/text.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"

namespace ui = platform::ui;
using NSStringHelpers::nullWithStr;

namespace {

// The characters a licence field accepts: ASCII letters, digits and the space.
const std::string kLicenceCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";

std::shared_ptr<ui::ImageView> makeLine() {
    auto line = ui::make<ui::ImageView>();
    line->setBackgroundColor(UIColorMy::colorFormHexRGB("e5e5e5"));
    return line;
}

std::shared_ptr<ui::Label> makeTitleLabel() {
    auto label = ui::make<ui::Label>();
    label->setFont(platform::Font::system(15));
    label->setTextColor(UIColorMy::colorFormHexRGB("333333"));
    return label;
}

std::shared_ptr<ui::TextField> makeField() {
    auto field = ui::make<ui::TextField>();
    field->setFont(platform::Font::system(15));
    return field;
}

// Every inserted character is a letter, a digit or a space; a deletion inserts nothing.
bool licenceCharactersOnly(const std::string& replacement) {
    // An empty replacement passes all_of, so deletions are always allowed.
    return std::all_of(replacement.begin(), replacement.end(),
                       [](char c) { return kLicenceCharacters.find(c) != std::string::npos; });
}

// Maps the record's keyboard kind text; an unknown or empty text gives the default keyboard.
ui::KeyboardType keyboardFor(const std::string& keyType) {
    if (keyType == "num") return ui::KeyboardType::NumberPad;
    if (keyType == "acc") return ui::KeyboardType::ASCIICapable;
    return ui::KeyboardType::Default;
}

ui::ReturnKeyType returnKeyFor(const std::string& returnType) {
    if (returnType == "next") return ui::ReturnKeyType::Next;
    if (returnType == "done") return ui::ReturnKeyType::Done;
    return ui::ReturnKeyType::Default;
}

}  // namespace

namespace onboarding_kit {

// A missing return kind reads as empty and gives the default Return key.
ui::ReturnKeyType returnKeyForRow(const BussinessBaseModel& model) { return returnKeyFor(nullWithStr(model.returnType)); }

void applyRowTag(ui::View& view, const BussinessBaseModel& model) {
    auto tag = nullWithStr(model.tag);
    // The tag text's leading integer becomes the view tag, so "12" gives 12. An empty tag leaves
    // whatever tag the view already had, including one from an earlier record.
    if (!tag.empty()) view.setTag(static_cast<int>(platform::text::leadingInteger(tag)));
}

}  // namespace onboarding_kit

// ---- Common parts ---------------------------------------------------------------------------------

BussinessRowCell::BussinessRowCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

// Builds the parts every row shares; subclasses call this first and then add their own controls.
// The required mark starts hidden until bindTitleAndMark shows it.
void BussinessRowCell::init() {
    ui::TableViewCell::init();
    setBackgroundColor(platform::Color::white());
    topLine_ = makeLine();
    bottomLine_ = makeLine();
    longBottomLine_ = makeLine();
    title_ = makeTitleLabel();
    tap_ = ui::make<ui::Label>();
    tap_->setText("*");
    tap_->setFont(platform::Font::system(15));
    tap_->setTextColor(UIColorMy::colorFormHexRGB("ff5252"));
    tap_->setHidden(true);
    for (auto& view : std::vector<std::shared_ptr<ui::View>>{title_, tap_, topLine_, bottomLine_, longBottomLine_})
        contentView()->addSubview(view);
}

// Virtual, so a subclass can move both bottom hairlines together.
double BussinessRowCell::bottomLineY() const { return contentView()->bounds().size.height - kLineThickness; }

void BussinessRowCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    const double lineY = bottomLineY();
    topLine_->setFrame({0, 0, width, kLineThickness});
    // The short hairline is inset 15 from the left; max keeps its width from going negative on a
    // cell narrower than 15.
    bottomLine_->setFrame({15, lineY, std::max(0.0, width - 15), kLineThickness});
    longBottomLine_->setFrame({0, lineY, width, kLineThickness});
    // The required mark sits in the left margin, before the title that the row layouts place at x
    // 15.
    tap_->setFrame({4, 15, 10, 20});
}

void BussinessRowCell::bindLines() {
    topLine_->setHidden(model_->topLineHidden);
    bottomLine_->setHidden(model_->bottomLineHidden);
    longBottomLine_->setHidden(model_->longBottomLineHidden);
}

void BussinessRowCell::bindTitleAndMark() {
    title_->setText(nullWithStr(model_->title));
    tap_->setHidden(!model_->hasWrite);
}

// ---- Field rows -----------------------------------------------------------------------------------

void BussinessFieldCell::init() {
    BussinessRowCell::init();
    textField_ = makeField();
    contentView()->addSubview(textField_);
    // The cell is the delegate of its own field, so Return and character filtering come back to
    // the virtual methods here.
    textField_->setDelegate(weakAs<BussinessFieldCell>());
    std::weak_ptr<BussinessFieldCell> weak = weakAs<BussinessFieldCell>();
    // The observer is limited to this field's notifications and holds the cell weakly; the token
    // is kept for the cell's life.
    changeToken_ = platform::env().notifications().addObserver(
        ui::kTextFieldTextDidChange, static_cast<const void*>(textField_.get()), [weak](const platform::Notification&) {
            // Dispatches to the concrete row's override, so each row type reports or cuts text its
            // own way.
            if (auto self = weak.lock()) self->fieldTextDidChange();
        });
}

void BussinessFieldCell::bindField(bool keyboard) {
    textField_->setPlaceholder(nullWithStr(model_->placeHolder));
    onboarding_kit::applyRowTag(*textField_, *model_);
    // With keyboard false the field keeps the keyboard set elsewhere, as the code row's number
    // pad.
    if (keyboard) textField_->setKeyboardType(keyboardFor(nullWithStr(model_->keyType)));
    textField_->setReturnKeyType(onboarding_kit::returnKeyForRow(*model_));
}

std::optional<bool> BussinessFieldCell::textFieldShouldReturn(ui::TextField& field) {
    // Each row type names its own closing tags. In MVBussinessCell, tag 9 ends editing, while tag
    // 5 passes the focus to the view tagged 6.
    if (returnEndsEditing(field.tag())) {
        endEditing(true);
    } else {
        focusNext(field.tag());
    }
    // Returns true on both paths.
    return true;
}

void BussinessFieldCell::focusNext(int tag) {
    // The search for the next field starts from the superview, so it can reach fields in other
    // rows; with no superview the focus stays put.
    auto table = superview();
    if (!table) return;
    auto next = table->viewWithTag(tag + 1);
    // When nothing carries the next tag, or it cannot take the focus, the keyboard stays on the
    // current field.
    if (next && next->canBecomeFirstResponder()) next->becomeFirstResponder();
}

void BussinessFieldCell::bindTextRow(ui::Button& tapButton) {
    textField_->setEnabled(model_->enable);
    tapButton.setEnabled(model_->enable);
    bindLines();
    bindTitleAndMark();
    bindField(true);
    // Touches on the tap button follow hasSelected, apart from its enabled state, which follows
    // enable.
    tapButton.setUserInteractionEnabled(model_->hasSelected);
    textField_->setText(nullWithStr(model_->inputText));
}

// ---- MVBussinessCell ------------------------------------------------------------------------------

void MVBussinessCell::init() {
    BussinessFieldCell::init();
    selectedBtn_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    contentView()->addSubview(selectedBtn_);
    std::weak_ptr<MVBussinessCell> weak = weakAs<MVBussinessCell>();
    // The tap is forwarded with the button itself; after the cell is gone the tap does nothing.
    selectedBtn_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) {
            delegate->mvBussinessCellDidClickSelectedBtn(*self, static_cast<ui::Button&>(sender));
        }
    });
    // Only this row type reports the end of editing, with the final text and the field.
    endToken_ = platform::env().notifications().addObserver(
        ui::kTextFieldTextDidEndEditing, static_cast<const void*>(textField_.get()),
        [weak](const platform::Notification&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->delegate()) {
                delegate->mvBussinessCellDidEndText(*self, self->textField_->text(), *self->textField_);
            }
        });
}

void MVBussinessCell::layoutSubviews() {
    BussinessFieldCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    title_->setFrame({15, 0, 100, 50});
    // The tap button sits at the row's end, clear of the field.
    textField_->setFrame({115, 0, std::max(0.0, width - 115 - 44), 50});
    // The 44-point tap button fills the row's end, matching the 44 taken off the field's width.
    selectedBtn_->setFrame({width - 44, 0, 44, 50});
}

void MVBussinessCell::setModel(std::shared_ptr<BussinessBaseModel> model) {
    // A null record is ignored, so the previous binding stays.
    if (!model) return;
    keepModel(std::move(model));
    bindTextRow(*selectedBtn_);
}

std::optional<bool> MVBussinessCell::textFieldShouldChangeCharacters(ui::TextField& /*field*/, ui::TextRange /*range*/,
                                                                     const std::string& replacement) {
    // Only the row titled with the licence number filters input; returning false rejects the whole
    // change.
    if (title_->text() == kLicenceNumberTitle) return licenceCharactersOnly(replacement);
    return true;
}

void MVBussinessCell::fieldTextDidChange() {
    // The cut comes first and the report carries the cut text, so what the form stores is what the
    // field shows.
    const auto& titleText = title_->text();
    // The cap counts UTF-16 units: 7 for the seller code, 18 for the identity card, and 0 means no
    // cap. Pasting 20 characters into the identity card row keeps the first 18.
    std::size_t cap = titleText == kSellerCodeTitle ? 7 : titleText == kIdentityCardTitle ? 18 : 0;
    if (cap > 0 && platform::text::utf16Length(textField_->text()) > cap) {
        textField_->setText(platform::text::prefixUtf16(textField_->text(), cap));
    }
    if (auto delegate = this->delegate()) delegate->mvBussinessCellDidEditText(*this, textField_->text());
}

// ---- MVBussinessTopTitleCell ----------------------------------------------------------------------

void MVBussinessTopTitleCell::init() {
    BussinessFieldCell::init();
    selectedBtn_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    contentView()->addSubview(selectedBtn_);
    std::weak_ptr<MVBussinessTopTitleCell> weak = weakAs<MVBussinessTopTitleCell>();
    selectedBtn_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) {
            delegate->mvBussinessTopTitleCellDidClickSelectedBtn(*self, static_cast<ui::Button&>(sender));
        }
    });
}

void MVBussinessTopTitleCell::layoutSubviews() {
    BussinessFieldCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    // The title sits on its own line above the field and button.
    title_->setFrame({15, 10, std::max(0.0, width - 30), 20});
    textField_->setFrame({15, 35, std::max(0.0, width - 15 - 44), 40});
    selectedBtn_->setFrame({width - 44, 35, 44, 40});
}

void MVBussinessTopTitleCell::setModel(std::shared_ptr<BussinessBaseModel> model) {
    if (!model) return;
    keepModel(std::move(model));
    bindTextRow(*selectedBtn_);
}

std::optional<bool> MVBussinessTopTitleCell::textFieldShouldChangeCharacters(ui::TextField& /*field*/,
                                                                             ui::TextRange /*range*/,
                                                                             const std::string& replacement) {
    // This row type filters under a different title than MVBussinessCell.
    if (title_->text() == kLicenceOrPermitTitle) return licenceCharactersOnly(replacement);
    return true;
}

// No length cap here; the text is reported as typed.
void MVBussinessTopTitleCell::fieldTextDidChange() {
    if (auto delegate = this->delegate()) delegate->mvBussinessTopTitleCellDidEditText(*this, textField_->text());
}

// ---- MVBussinessCodeCell --------------------------------------------------------------------------

void MVBussinessCodeCell::init() {
    BussinessFieldCell::init();
    codeBtn_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    // Clipping makes the 4-point corner radius cut the button's background.
    codeBtn_->layer()->setCornerRadius(4);
    codeBtn_->setClipsToBounds(true);
    codeBtn_->setBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
    codeBtn_->setTitleColor(platform::Color::white());
    codeBtn_->titleLabel()->setFont(platform::Font::system(13));
    contentView()->addSubview(codeBtn_);
    textField_->setKeyboardType(ui::KeyboardType::NumberPad);
    // bindField in setModel sets the Return kind from the record again, so this Next holds only
    // until the first bind.
    textField_->setReturnKeyType(ui::ReturnKeyType::Next);
    std::weak_ptr<MVBussinessCodeCell> weak = weakAs<MVBussinessCodeCell>();
    codeBtn_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) {
            delegate->mvBussinessCodeCellDidClickCodeBtn(*self, static_cast<ui::Button&>(sender));
        }
    });
}

void MVBussinessCodeCell::layoutSubviews() {
    BussinessFieldCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    title_->setFrame({15, 0, 100, 50});
    // The field runs from x 115 to 115 short of the right edge, leaving room for the 90-wide
    // button, which ends 15 from the edge.
    textField_->setFrame({115, 0, std::max(0.0, width - 230), 50});
    codeBtn_->setFrame({width - 105, 10, 90, 30});
}

void MVBussinessCodeCell::setModel(std::shared_ptr<BussinessBaseModel> model) {
    if (!model) return;
    keepModel(std::move(model));
    textField_->setEnabled(model_->enable);
    // The code button follows its own flag, so a locked form can still ask for a code.
    codeBtn_->setEnabled(model_->hasDisable);
    bindLines();
    // The required mark is not bound here, so it stays as init left it, hidden.
    title_->setText(nullWithStr(model_->title));
    bindField(false);
    // An object description: an absent text reads "(null)".
    codeBtn_->setTitle(model_->codeNum.value_or("(null)"));
    textField_->setText(nullWithStr(model_->inputText));
}

void MVBussinessCodeCell::fieldTextDidChange() {
    if (auto delegate = this->delegate()) delegate->mvBussinessCodeCellDidEditText(*this, textField_->text());
}

void MVBussinessCodeCell::setupCountDownWithCodeBtn(const std::shared_ptr<ui::Button>& button) {
    if (!button) return;
    // The hooks hold this row view until the run ends and write into whatever record it is bound to
    // at each tick; the run itself holds only the button.
    auto self = sharedAs<MVBussinessCodeCell>();
    std::weak_ptr<ui::Button> weakButton = button;
    // Each tick disables the button and shows the count under the disabled state; the end restores
    // the get-code title and enables it.
    account::CodeCountDown::start(
        button, account::kCodeTitleAgainInBrackets,
        [self, weakButton](int /*n*/, const std::string& title) {
            // model_ is read at each tick, so a reused row view writes into the record it is bound
            // to then. A later setModel reads codeNum and hasDisable back, showing the running
            // count on a disabled button.
            if (self->model_) {
                self->model_->hasDisable = false;
                self->model_->codeNum = title;
            }
            // The button may be freed before the run ends; then only the record is updated.
            if (auto shown = weakButton.lock()) {
                shown->setTitle(title, ui::ControlStates::Disabled);
                shown->setEnabled(false);
            }
        },
        [self, weakButton]() {
            if (self->model_) {
                self->model_->hasDisable = true;
                self->model_->codeNum = kGetCodeTitle;
            }
            if (auto shown = weakButton.lock()) {
                shown->setTitle(kGetCodeTitle, ui::ControlStates::Normal);
                shown->setEnabled(true);
            }
        });
}

// ---- MVBussinessLongitudeCell ---------------------------------------------------------------------

void MVBussinessLongitudeCell::init() {
    BussinessFieldCell::init();
    latitudeText_ = makeTitleLabel();
    textField2_ = makeField();
    // Both fields share the cell as delegate, so Return in either goes through
    // textFieldShouldReturn.
    textField2_->setDelegate(weakAs<BussinessFieldCell>());
    contentView()->addSubview(latitudeText_);
    contentView()->addSubview(textField2_);
}

void MVBussinessLongitudeCell::layoutSubviews() {
    BussinessFieldCell::layoutSubviews();
    // The row splits at half its width: longitude on the left, latitude on the right.
    const double half = contentView()->bounds().size.width / 2;
    title_->setFrame({15, 0, 60, 50});
    textField_->setFrame({75, 0, std::max(0.0, half - 80), 50});
    latitudeText_->setFrame({half, 0, 60, 50});
    textField2_->setFrame({half + 60, 0, std::max(0.0, half - 75), 50});
}

void MVBussinessLongitudeCell::setModel(std::shared_ptr<BussinessBaseModel> model) {
    if (!model) return;
    keepModel(std::move(model));
    textField_->setEnabled(model_->enable);
    textField2_->setEnabled(model_->enable);
    bindLines();
    title_->setText(nullWithStr(model_->title));
    latitudeText_->setText(nullWithStr(model_->subTitle));
    auto tag = nullWithStr(model_->tag);
    if (!tag.empty()) {
        // The two fields take consecutive tags, so "20" gives 20 and 21, and focusNext from the
        // first can reach the second.
        const int first = static_cast<int>(platform::text::leadingInteger(tag));
        textField_->setTag(first);
        textField2_->setTag(first + 1);
    }
    // Both Return keys are set after the tags and ignore the record's return kind.
    textField_->setReturnKeyType(ui::ReturnKeyType::Next);
    textField2_->setReturnKeyType(ui::ReturnKeyType::Next);
    textField_->setText(nullWithStr(model_->inputText));
    textField2_->setText(nullWithStr(model_->inputText1));
}

void MVBussinessLongitudeCell::fieldTextDidChange() {
    auto delegate = this->delegate();
    if (!delegate) return;
    // The first field's tag picks the report: 110 goes to the first method, any other tag to the
    // second.
    if (textField_->tag() == 110) {
        delegate->mvBussinessLongitudeCellDidEditText(*this, textField_->text());
    } else {
        delegate->mvBussinessLongitudeCellDidEditText1(*this, textField_->text());
    }
}
