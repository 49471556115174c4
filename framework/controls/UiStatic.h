// Labels: UiStatic draws its text; UiPictureStatic draws a cached picture under it, UiImageStatic a
// picture of its own loaded from a resource.
#pragma once

#include "draw/Image.h"
#include "controls/UiWin.h"

class UiStatic : public UiWin
{
public:
    UiStatic();
    ~UiStatic() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
};

class UiPictureStatic : public UiStatic
{
public:
    UiPictureStatic() = default;
    ~UiPictureStatic() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    // Not owned: the picture belongs to the image cache.
    void SetImage(CImage* pImage) { m_pImage = pImage; }

private:
    CImage* m_pImage = nullptr;
};

class UiImageStatic : public UiStatic
{
public:
    UiImageStatic() = default;
    ~UiImageStatic() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    BOOL LoadImage(HMODULE hModule, LPCWSTR pszType, UINT nId, BOOL bAlpha);
    CImage* GetImage() { return &m_image; }

private:
    CImage m_image;
};
