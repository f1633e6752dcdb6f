; SPDX-License-Identifier: MIT
; The Windows installer: for the current user without administrator rights, or for every user of
; the machine when run as administrator with /ALLUSERS. makensis gets VERSION, STAGE (the folder
; installer.sh filled, with the list of its files, MANIFEST) and OUTFILE.
; A 64-bit installer for a 64-bit program: it also runs where only 64-bit Windows programs do.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh
!include TextFunc.nsh
!include WordFunc.nsh

!define NAME "墨转"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\InkTurn"
!define MENU_KEY "Software\Classes\SystemFileAssociations"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\InkTurn"
; A drive's root too: the program goes into its own InkTurn folder there (OwnFolder).
AllowRootDirInstall true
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

; The Explorer entry on .docx and .txt files: the file opened in the window, where the user picks
; the level and sees the result.
!macro ContextEntry ext
    WriteRegStr SHCTX "${MENU_KEY}\${ext}\shell\InkTurn" "" "用墨转去重"
    WriteRegStr SHCTX "${MENU_KEY}\${ext}\shell\InkTurn" "Icon" "$INSTDIR\inkturn.exe"
    WriteRegStr SHCTX "${MENU_KEY}\${ext}\shell\InkTurn\command" "" '"$INSTDIR\inkturn.exe" "%1"'
!macroend

; Removes what the list in the installation folder names, and nothing else: the folder may hold
; the user's own files. Files first, then their folders while empty (lines ending in \); a line
; that could lead out of the folder is passed over.
!macro RemoveListed un
Function ${un}RemoveListed
    ClearErrors
    FileOpen $0 "$INSTDIR\${MANIFEST}" r
    ${If} ${Errors}
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileReadUTF16LE $0 $1
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        ${TrimNewLines} $1 $1
        ClearErrors
        ${WordFind} $1 ".." "E+1{" $2
        ${IfNot} ${Errors}
            ${Continue}
        ${EndIf}
        ClearErrors
        ${WordFind} $1 ":" "E+1{" $2
        ${IfNot} ${Errors}
        ${OrIf} $1 == ""
            ${Continue}
        ${EndIf}
        StrCpy $2 $1 1
        StrCpy $3 $1 "" -1
        ${If} $2 == "\"
            ${Continue}
        ${ElseIf} $3 == "\"
            RMDir "$INSTDIR\$1"
        ${Else}
            Delete "$INSTDIR\$1"
        ${EndIf}
    ${Loop}
    FileClose $0
    Delete "$INSTDIR\${MANIFEST}"
FunctionEnd
!macroend
!insertmacro RemoveListed ""
!insertmacro RemoveListed "un."

; The program goes into a folder of its own, InkTurn, whatever folder was chosen (/D, or typed
; into the page): the uninstaller may then remove that folder once it is empty.
Function OwnFolder
    StrCpy $0 $INSTDIR "" -1
    ${If} $0 == "\"
        StrCpy $INSTDIR $INSTDIR -1
    ${EndIf}
    ${GetFileName} $INSTDIR $0
    ${If} $0 != "InkTurn"
        StrCpy $INSTDIR "$INSTDIR\InkTurn"
    ${EndIf}
FunctionEnd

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
    Call OwnFolder
    ; An earlier version's files, some of which this one may no longer ship.
    Call RemoveListed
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

; The user's cache, settings and kept key stay unless asked: /PURGE, or Yes to the question.
Section "Uninstall"
    Delete "$SMPROGRAMS\${NAME}.lnk"
    Delete "$SMPROGRAMS\${NAME} 使用说明.lnk"
    DeleteRegKey SHCTX "${MENU_KEY}\.docx\shell\InkTurn"
    DeleteRegKey SHCTX "${MENU_KEY}\.txt\shell\InkTurn"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    Call un.RemoveListed
    ; It runs from a copy of itself.
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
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
    ; The window keeps the key in Credential Manager as a generic credential named by the app ID
    ; (QtKeychain's naming), and the app ID in its settings (QSettings' InkTurn\InkTurn).
    ReadRegStr $1 HKCU "Software\InkTurn\InkTurn" "appid"
    ${If} $1 != ""
        System::Call 'advapi32::CredDeleteW(w r1, i 1, i 0) i .r2'
    ${EndIf}
    ; Only the program's own folder there (the line cache and source indexes).
    ${If} $LOCALAPPDATA != ""
        RMDir /r "$LOCALAPPDATA\inkturn"
    ${EndIf}
    DeleteRegKey HKCU "Software\InkTurn"
    done:
SectionEnd
