; Kandrel's installer for 64-bit Windows, made by scripts/windows.sh:
;   makensis -DVERSION=1.0.0 -DSTAGE=<the zip's files: kandrel.exe, README.txt,
;            README.<language>.txt, LICENSE.txt, THIRD-PARTY.txt>
;            -DICON=<kandrel.ico> -DOUTFILE=<kandrel-1.0.0-setup.exe>
;            -DLANGUAGES=<the languages of po/, from windows/languages.py> kandrel.nsi
; It installs for the current user only, into %LOCALAPPDATA%\Programs\Kandrel,
; and so never asks for administrator rights. It puts there the program, the
; READMEs, the licences and the uninstaller, a Start-menu shortcut "Kandrel", and the entry
; under "Installed apps"; the uninstaller takes away exactly those.
; Its pages speak the user's display language where po/ has it (NSIS picks
; it), and English otherwise.

Unicode true
; 64-bit stubs: the game is 64-bit, and a 64-bit installer runs on every
; Windows that runs the game.
Target amd64-unicode
SetCompressor /SOLID lzma
; No build time in the files the installer writes: they get the time of install.
SetDateSave off

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kandrel"
!define PUBLISHER "The Kandrel authors"

Name "Kandrel"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
InstallDir "$LOCALAPPDATA\Programs\Kandrel"
; A second install goes where the first one went, and replaces it there.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Kandrel ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Kandrel"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Kandrel ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kandrel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(StartKandrel)"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; English first: NSIS falls back to the first language.
!insertmacro MUI_LANGUAGE "English"
!include installer.nsh
!include "${LANGUAGES}"

Section "Kandrel"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "${STAGE}\kandrel.exe"
    File "${STAGE}\README.txt"
    !insertmacro KandrelReadmes
    File "${STAGE}\LICENSE.txt"
    File "${STAGE}\THIRD-PARTY.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Kandrel.lnk" "$INSTDIR\kandrel.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kandrel"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kandrel.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as "Installed apps" reads it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Only what the installer put there goes: a folder the player filled with
; files of their own stays, with those files.
Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Kandrel.lnk"
    Delete "$INSTDIR\kandrel.exe"
    Delete "$INSTDIR\README.txt"
    !insertmacro KandrelDeleteReadmes
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
