; SPDX-License-Identifier: MIT
; The Windows installer: for the current user without administrator rights, or for every user of
; the machine when run as administrator with /ALLUSERS. makensis gets VERSION, STAGE (the folder
; installer.sh filled) and OUTFILE.
; A 64-bit installer for a 64-bit program: it also runs where only 64-bit Windows programs do.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define NAME "墨转"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\InkTurn"
!define MENU_KEY "Software\Classes\SystemFileAssociations"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\InkTurn"
BrandingText "${NAME} ${VERSION}"

!define MUI_ICON "${STAGE}\inkturn.ico"
!define MUI_UNICON "${STAGE}\inkturn.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\inkturn.exe"
!define MUI_FINISHPAGE_RUN_TEXT "现在启动墨转"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\使用说明.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "查看使用说明"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Var AllUsers

; HKLM and the common Start menu with /ALLUSERS from an administrator, else the user's own: the
; registry's SHCTX follows SetShellVarContext.
!macro ChooseScope un
Function ${un}ChooseScope
    StrCpy $AllUsers 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/ALLUSERS" $1
    ${IfNot} ${Errors}
        UserInfo::GetAccountType
        Pop $1
        ${If} $1 != "Admin"
            MessageBox MB_ICONSTOP|MB_OK "为所有用户安装需要管理员权限，请以管理员身份运行安装程序。" /SD IDOK
            Abort
        ${EndIf}
        StrCpy $AllUsers 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd
!macroend
!insertmacro ChooseScope ""
!insertmacro ChooseScope "un."

; The Explorer entry on .docx and .txt files: the command line in a console that stays open.
!macro ContextEntry ext
    WriteRegStr SHCTX "${MENU_KEY}\${ext}\shell\InkTurn" "" "用墨转去重"
    WriteRegStr SHCTX "${MENU_KEY}\${ext}\shell\InkTurn" "Icon" "$INSTDIR\inkturn.exe"
    WriteRegStr SHCTX "${MENU_KEY}\${ext}\shell\InkTurn\command" "" \
        '"$SYSDIR\cmd.exe" /k ""$INSTDIR\inkturn-cli.exe" "%1""'
!macroend

Function .onInit
    ${If} ${RunningX64}
        SetRegView 64
    ${EndIf}
    Call ChooseScope
    ${If} $AllUsers == 1
        StrCpy $INSTDIR "$PROGRAMFILES64\InkTurn"
    ${EndIf}
FunctionEnd

Section "墨转"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\inkturn.exe"
    CreateShortcut "$SMPROGRAMS\${NAME} 使用说明.lnk" "$INSTDIR\使用说明.html"
    !insertmacro ContextEntry ".docx"
    !insertmacro ContextEntry ".txt"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME} InkTurn"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "InkTurn developers"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\inkturn.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    ${If} ${RunningX64}
        SetRegView 64
    ${EndIf}
    Call un.ChooseScope
FunctionEnd

; The user's cache and settings stay unless asked: /PURGE, or Yes to the question.
Section "Uninstall"
    Delete "$SMPROGRAMS\${NAME}.lnk"
    Delete "$SMPROGRAMS\${NAME} 使用说明.lnk"
    DeleteRegKey SHCTX "${MENU_KEY}\.docx\shell\InkTurn"
    DeleteRegKey SHCTX "${MENU_KEY}\.txt\shell\InkTurn"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    RMDir /r "$INSTDIR"
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/PURGE" $1
    ${If} ${Errors}
        MessageBox MB_YESNO|MB_DEFBUTTON2 "是否同时删除译文缓存和设置？$\n（选“否”则保留，重新安装后可继续使用）" \
            /SD IDNO IDYES purge
        Goto done
    ${EndIf}
    purge:
    SetShellVarContext current
    RMDir /r "$LOCALAPPDATA\inkturn"
    DeleteRegKey HKCU "Software\InkTurn"
    done:
SectionEnd
