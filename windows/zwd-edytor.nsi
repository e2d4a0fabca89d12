; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer: the program's folder, a Start-menu shortcut that starts the editor
; in the catalogue folder the user picks (the editor opens katalog.dat in its working
; folder), and an uninstaller that leaves that folder and its catalogue alone, and remembers
; it for the next install.
;
; makensis -INPUTCHARSET UTF8 -DWERSJA=x.y -DPACZKA=folder -DWYJSCIE=file zwd-edytor.nsi
; Silent: zwd-edytor-instalator.exe /S [/KATALOG=folder] [/D=program folder]

; A 64-bit installer for a 64-bit program: it runs where the program runs, and under wine64
; without a 32-bit Wine.
Target amd64-unicode
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define NAZWA "ZWD EDYTOR"
!define KLUCZ_ODINSTALOWANIA "Software\Microsoft\Windows\CurrentVersion\Uninstall\zwd-edytor"
!define KLUCZ_PROGRAMU "Software\zwd-edytor"
; The catalogue's file type for this user, as the Linux package registers it: offered in
; "Otwórz za pomocą" for .dat files, never made their default.
!define TYP_KATALOGU "zwd-edytor.katalog"
; The longest catalogue folder: a shortcut's working folder, the working folder of a process
; and every full name in it must stay within 260 characters, and the longest name the
; editor makes there is \KATALOG.TMP.
!define NAJDLUZSZY_FOLDER 240

Name "${NAZWA} ${WERSJA}"
OutFile "${WYJSCIE}"
; For the user alone: no administrator's rights needed, and the catalogue is the user's.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${NAZWA}"
InstallDirRegKey HKCU "${KLUCZ_PROGRAMU}" "Folder"
SetCompressor /SOLID lzma
BrandingText "${NAZWA} ${WERSJA}"

Var FolderKatalogu

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Folder katalogu"
!define MUI_PAGE_HEADER_SUBTEXT "Wybierz folder, w którym jest (lub ma powstać) plik katalog.dat."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Edytor otwiera plik katalog.dat w tym folderze. Jeśli go tam nie ma, utworzy pusty. Skrót w menu Start uruchomi edytor właśnie w nim."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Folder katalogu"
!define MUI_DIRECTORYPAGE_VARIABLE $FolderKatalogu
!define MUI_PAGE_CUSTOMFUNCTION_SHOW PokazFolderKatalogu
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE SprawdzFolderKatalogu
; The space the program needs is the program folder's: here it is neither shown nor checked.
!define MUI_DIRECTORYPAGE_VERIFYONLEAVE
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Polish"

; The value of /KATALOG= in the command line $0, into $1 (empty when there is none). GetOptions
; of FileFunc.nsh skips quoted text, so it misses an option quoted as a whole.
Function OpcjaKatalogu
  StrCpy $1 ""
  StrLen $3 $0
  StrCpy $2 0
  ${Do}
    ${If} $2 >= $3
      Return
    ${EndIf}
    StrCpy $4 $0 9 $2
    ${If} $4 == "/KATALOG="
      ${ExitDo}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  ; The value ends at a quote when the option or the value opened one, else at a space.
  StrCpy $5 " "
  ${If} $2 > 0
    IntOp $6 $2 - 1
    StrCpy $4 $0 1 $6
    ${If} $4 == '"'
      StrCpy $5 '"'
    ${EndIf}
  ${EndIf}
  IntOp $2 $2 + 9
  StrCpy $4 $0 1 $2
  ${If} $4 == '"'
    StrCpy $5 '"'
    IntOp $2 $2 + 1
  ${EndIf}
  ${Do}
    ${If} $2 >= $3
      ${ExitDo}
    ${EndIf}
    StrCpy $4 $0 1 $2
    ${If} $4 == $5
      ${ExitDo}
    ${EndIf}
    StrCpy $1 "$1$4"
    IntOp $2 $2 + 1
  ${Loop}
FunctionEnd

; A catalogue folder too long for Windows is refused before anything is installed: a shortcut
; could not start the editor in it, and Windows would start it in another folder.
!macro ZaDlugiFolder wynik
  StrLen ${wynik} $FolderKatalogu
  ${If} ${wynik} > ${NAJDLUZSZY_FOLDER}
    StrCpy ${wynik} 1
  ${Else}
    StrCpy ${wynik} 0
  ${EndIf}
!macroend
!define TEKST_ZA_DLUGI "Folder katalogu ma więcej niż ${NAJDLUZSZY_FOLDER} znaków, a Windows nie uruchomi w nim programu ze skrótu. Wybierz folder o krótszej ścieżce."

; The page's "Wymagane miejsce" line (control 1023 of its dialog) is hidden.
Function PokazFolderKatalogu
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $1 $0 1023
  ShowWindow $1 ${SW_HIDE}
FunctionEnd

Function SprawdzFolderKatalogu
  ; Only a path that cannot be a folder is refused (1); too little space (2) does not matter.
  GetInstDirError $0
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "Ta ścieżka nie może być folderem katalogu. Wybierz inny folder."
    Abort
  ${EndIf}
  !insertmacro ZaDlugiFolder $0
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "${TEKST_ZA_DLUGI}"
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  ReadRegStr $FolderKatalogu HKCU "${KLUCZ_PROGRAMU}" "FolderKatalogu"
  ${If} $FolderKatalogu == ""
    StrCpy $FolderKatalogu "$DOCUMENTS\${NAZWA}"
  ${EndIf}
  ; /KATALOG=folder, /KATALOG="folder with spaces", or the whole option quoted, as a
  ; program passing it as one argument writes it: "/KATALOG=folder with spaces".
  ${GetParameters} $0
  Call OpcjaKatalogu
  ${If} $1 != ""
    StrCpy $FolderKatalogu $1
  ${EndIf}
  ; Silent, there is no page to choose again: the install ends with exit status 2.
  ${If} ${Silent}
    !insertmacro ZaDlugiFolder $0
    ${If} $0 == 1
      MessageBox MB_OK|MB_ICONSTOP "${TEKST_ZA_DLUGI}" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Program"
  SetOutPath "$INSTDIR"
  File /r "${PACZKA}\*.*"
  WriteUninstaller "$INSTDIR\odinstaluj.exe"

  ; The catalogue folder is only made, never emptied: a catalogue already there stays.
  CreateDirectory "$FolderKatalogu"
  ; CreateShortCut takes the current output folder as the shortcut's working folder.
  CreateDirectory "$SMPROGRAMS\${NAZWA}"
  SetOutPath "$FolderKatalogu"
  CreateShortCut "$SMPROGRAMS\${NAZWA}\${NAZWA}.lnk" "$INSTDIR\zwd-edytor.exe" "" "$INSTDIR\zwd-edytor.exe" 0
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${NAZWA}\Odinstaluj ${NAZWA}.lnk" "$INSTDIR\odinstaluj.exe"

  WriteRegStr HKCU "Software\Classes\${TYP_KATALOGU}" "" "Katalog tranzystorów ZWD"
  WriteRegStr HKCU "Software\Classes\${TYP_KATALOGU}\DefaultIcon" "" '"$INSTDIR\zwd-edytor.exe",0'
  WriteRegStr HKCU "Software\Classes\${TYP_KATALOGU}\shell\open\command" "" '"$INSTDIR\zwd-edytor.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.dat\OpenWithProgids" "${TYP_KATALOGU}" ""
  WriteRegStr HKCU "Software\Classes\Applications\zwd-edytor.exe\shell\open\command" "" '"$INSTDIR\zwd-edytor.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\Applications\zwd-edytor.exe\SupportedTypes" ".dat" ""
  ; SHCNE_ASSOCCHANGED: Explorer reads the file types again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr HKCU "${KLUCZ_PROGRAMU}" "Folder" "$INSTDIR"
  WriteRegStr HKCU "${KLUCZ_PROGRAMU}" "FolderKatalogu" "$FolderKatalogu"
  WriteRegStr HKCU "${KLUCZ_ODINSTALOWANIA}" "DisplayName" "${NAZWA}"
  WriteRegStr HKCU "${KLUCZ_ODINSTALOWANIA}" "DisplayVersion" "${WERSJA}"
  ; Run as they stand, without _?= the uninstaller copies itself away, starts the copy and
  ; ends at once with status 0, whatever the copy then does. With _?= it does the work itself,
  ; and its exit status says what happened (2: the editor runs and nothing was removed).
  WriteRegStr HKCU "${KLUCZ_ODINSTALOWANIA}" "UninstallString" '"$INSTDIR\odinstaluj.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${KLUCZ_ODINSTALOWANIA}" "QuietUninstallString" '"$INSTDIR\odinstaluj.exe" /S _?=$INSTDIR'
  WriteRegStr HKCU "${KLUCZ_ODINSTALOWANIA}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${KLUCZ_ODINSTALOWANIA}" "NoModify" 1
  WriteRegDWORD HKCU "${KLUCZ_ODINSTALOWANIA}" "NoRepair" 1
SectionEnd

; The option of the uninstaller's copy that removes the uninstaller and the program's folder
; once the uninstaller started there has ended.
!define SPRZATANIE "/SPRZATNIJ"

Function un.onInit
  ${GetParameters} $0
  ${If} $0 != "${SPRZATANIE}"
    Return
  ${EndIf}
  ; Up to 30 s for the uninstaller to end; the copy itself is left to the temporary folder.
  StrCpy $1 0
  ${Do}
    Delete "$INSTDIR\odinstaluj.exe"
    ${IfNot} ${FileExists} "$INSTDIR\odinstaluj.exe"
    ${OrIf} $1 >= 300
      ${ExitDo}
    ${EndIf}
    Sleep 100
    IntOp $1 $1 + 1
  ${Loop}
  RMDir "$INSTDIR"
  Quit
FunctionEnd

; Removes what the installer put in and nothing else: the catalogue folder and its files
; belong to the user.
Section "Uninstall"
  ; Nothing is removed while the editor runs: Windows opens no running program's file for
  ; writing. Silent, the uninstall ends with exit status 2 and leaves everything in place.
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\zwd-edytor.exe"
      ${ExitDo}
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\zwd-edytor.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${ExitDo}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NAZWA} jest uruchomiony. Zamknij okno edytora i wybierz Ponów, aby go odinstalować." /SD IDCANCEL IDRETRY ponow
    SetErrorLevel 2
    Quit
    ponow:
  ${Loop}
  Delete "$SMPROGRAMS\${NAZWA}\${NAZWA}.lnk"
  Delete "$SMPROGRAMS\${NAZWA}\Odinstaluj ${NAZWA}.lnk"
  RMDir "$SMPROGRAMS\${NAZWA}"
  !include "${PLIKI_ODINSTALOWANIA}"
  ; Started in its own folder (the registered commands), the uninstaller cannot remove its own
  ; file while it runs: a copy of it in the temporary folder does that, and then the folder,
  ; once this process has ended.
  ${If} $EXEDIR == $INSTDIR
    GetTempFileName $0
    CopyFiles /SILENT "$EXEPATH" "$0"
    Exec '"$0" ${SPRZATANIE} _?=$INSTDIR'
  ${Else}
    Delete "$INSTDIR\odinstaluj.exe"
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKCU "${KLUCZ_ODINSTALOWANIA}"
  DeleteRegKey HKCU "Software\Classes\${TYP_KATALOGU}"
  DeleteRegValue HKCU "Software\Classes\.dat\OpenWithProgids" "${TYP_KATALOGU}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.dat\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.dat"
  DeleteRegKey HKCU "Software\Classes\Applications\zwd-edytor.exe"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  ; The catalogue folder stays remembered, as the catalogue itself stays: a later install
  ; offers it again.
  DeleteRegValue HKCU "${KLUCZ_PROGRAMU}" "Folder"
SectionEnd
