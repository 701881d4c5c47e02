; A .COM that copies the file its command tail names (the first word) to
; COPY.TXT in its working directory: up to 200 bytes. Ends with 0, or 1
; when the named file cannot be opened.
%include "files.inc"
org 100h
        call first_tail_word    ; DX: the name
        jc .failed
        mov ax, 3D00h           ; open it for reading
        int 21h
        jc .failed
        mov bx, ax
        mov ah, 3Fh
        mov cx, 200
        mov dx, buffer
        int 21h
        mov [count], ax
        mov ah, 3Eh
        int 21h
        new_file copy_name, buffer, [count]
        exit_0_or_1

%include "tail_word.inc"

copy_name db 'COPY.TXT', 0
count   dw 0
buffer  times 200 db 0
