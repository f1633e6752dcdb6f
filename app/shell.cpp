// SPDX-License-Identifier: MIT
#include "app/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace inkturn {

QString credentialsAdvice(bool sharedPair)
{
    if (!sharedPair)
        return QStringLiteral("请在右侧填入你自己的appid和密钥：\n"
                              "本程序没有默认的appid，不填就无法翻译。\n"
                              "百度翻译开放平台（fanyi-api.baidu.com）可以免费申请appid和密钥，"
                              "填好后立即生效。");
    return QStringLiteral("建议在右侧填入你自己的appid和密钥：\n"
                          "默认appid使用的人很多，经常超出频率限制，翻译会变慢或出错。\n"
                          "百度翻译开放平台可以免费申请appid和密钥，填好后立即生效。");
}

QString sharedPairText(bool sharedPair)
{
    return sharedPair ? QStringLiteral("我的appid调用人数过多，经常出现异常")
                      : QStringLiteral("本程序没有默认的appid，须用你自己的，"
                                       "可在百度翻译开放平台（fanyi-api.baidu.com）免费申请");
}

QString pairPanelText(bool sharedPair, PairState state)
{
    switch (state) {
    case PairState::Kept:
        return QStringLiteral("已填入上次记住的appid和密钥，去重将使用它们");
    case PairState::Typed:
        return QStringLiteral("去重将使用你填写的appid和密钥，服务接受后会询问是否记住");
    case PairState::None:
        break;
    }
    return sharedPairText(sharedPair);
}

QString noteText(bool versionGate)
{
    // Only a build with a version gate checks for updates at every start.
    const QString updates =
        versionGate ? QStringLiteral("本应用每次打开会自动检查更新。") : QString();
    return updates +
           QStringLiteral(
               "完全免费，请勿用于非法用途\n"
               "-- 简单去重：中->英->德->中 --\n"
               "-- 中级去重：中->英->德->日->葡萄牙->中  --\n"
               "-- 超级去重：中->英->德->日->葡萄牙->意大利->波兰->保加利亚->爱沙尼亚->中 -- \n");
}

bool openInBrowser(const QString &address)
{
    // Addresses may come from the network: only web pages are handed on, never a local file,
    // a script or another program's scheme.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace inkturn
