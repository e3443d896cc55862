#pragma once
// The wholesaler form pushed with a chosen market and modules, as the module chooser opens it, and
// the steps the next input layer will drive: a shop-mode pick written into row (1,0).
#include <memory>
#include <string>
#include <vector>

#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "platform/data/defaults.h"
#include "support/form_rows.h"
#include "wholesaler_fixture.h"
#include "wholesaler_onboarding/wholesalers_view_controller.h"

namespace wholesalertest {

// A module record as the chooser hands it over; options "全部" first when there are any.
inline std::shared_ptr<WholesalersChooseModel> chosenModule(const std::string& name, const std::string& id,
                                                            const std::vector<std::pair<std::string, bool>>& options = {}) {
    auto m = std::make_shared<WholesalersChooseModel>();
    m->moduleName = name;
    m->moduleId = id;
    m->hasSelected = true;
    for (const auto& [value, on] : options) {
        auto o = std::make_shared<WholesalersChooseSortModel>();
        o->value = value;
        o->hasSelected = on;
        m->selectData.push_back(o);
    }
    return m;
}

inline std::shared_ptr<WholesalersBussinessListModel> marketRecord(const std::string& id, const std::string& name,
                                                                   const std::string& proxyCode,
                                                                   const std::string& sellerName) {
    auto m = std::make_shared<WholesalersBussinessListModel>();
    m->ID = id;
    m->name = name;
    m->proxyCode = proxyCode;
    m->sellerName = sellerName;
    return m;
}

class FormTest : public WholesalerScreenTest {
protected:
    void releaseHeld() override {
        form.reset();
        WholesalerScreenTest::releaseHeld();
    }

    std::shared_ptr<WholesalersViewController> openForm(WholesalersChooseList modules,
                                                        std::shared_ptr<WholesalersBussinessListModel> market) {
        form = platform::ui::make<WholesalersViewController>();
        form->setSelectedArray(std::move(modules));
        form->setBussinessModel(std::move(market));
        navigation->pushViewController(form, false);
        driver->pump();
        driver->advance(0.5);
        return form;
    }
    testsupport::FormRows rows() { return {*driver, form->tableView()}; }
    // What the shop-mode pop-up does: the value into row (1,0), the sections, then the photo rules.
    void pickShopMode(const std::string& key, const std::string& value) {
        form->rowAt(1, 0)->inputText = value;
        BussinessShopSort option;
        option.key = key;
        option.value = value;
        form->changeShopModeWithOption(option);
        form->changeImageWrite();
        driver->pump();
    }
    std::string param(const std::string& key) {
        const auto& dict = form->paramDict();
        return dict.contains(key) ? dict[key].get<std::string>() : std::string("(absent)");
    }
    // The titles of the rows in the photo section, in order.
    std::vector<std::string> photoTitles() {
        std::vector<std::string> titles;
        auto section = form->bussinessArray().at(static_cast<std::size_t>(form->imageSectionIndex()));
        for (auto& row : section->items) titles.push_back(row->title.value_or("?"));
        return titles;
    }

    std::shared_ptr<WholesalersViewController> form;
};

}  // namespace wholesalertest
