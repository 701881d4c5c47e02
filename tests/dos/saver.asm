; A .COM that saves as some editors do: it deletes the file its command
; tail names and makes it anew with "new content", then writes BESIDE.TXT
; in the same directory. Ends with 0, or 1 when a step fails.
%include "files.inc"
org 100h
        call first_tail_word    ; DX: the name
        jc .failed
        mov [name], dx
        mov si, dx
.slash: lodsb                   ; the last backslash
        or al, al
        jz .found
        cmp al, '\'
        jne .slash
        mov [last_slash], si    ; just past it
        jmp .slash
.found: mov ah, 41h             ; delete it
        int 21h
        jc .failed
        new_file [name], content, content_end - content  ; and make it anew
        ; BESIDE.TXT: the name's directory, then the new name.
        mov si, [name]
        mov di, beside
.copy:  cmp si, [last_slash]
        jae .tail
        movsb
        jmp .copy
.tail:  mov si, beside_name
.name:  lodsb
        stosb
        or al, al
        jnz .name
        new_file beside, content, content_end - content
        exit_0_or_1

%include "tail_word.inc"

content     db 'new content'
content_end:
beside_name db 'BESIDE.TXT', 0
name        dw 0
last_slash  dw 81h
beside      times 100 db 0
