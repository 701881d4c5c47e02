; Run inside the DOS engine after the program: writes the engine's text
; screen (characters, attributes and the cursor) to the file its command
; tail names, so that what the program left on the screen can be shown
; on ours (host/exec/engine_screen.h reads it).
;
; The file: an 8-byte header, then rows x columns (character, attribute)
; pairs of the page on view, row by row.
;   'T', video mode, columns, rows, cursor column, cursor row, the cursor's
;   end and start scan lines (bit 5 of the start: hidden)
; A graphics mode, or a text screen beyond 132 x 60, is written as 0
; columns and 0 rows: there is no text to carry.
; Ends with 0, or 1 when the file cannot be written.
        cpu 386                 ; the engine's PC; near conditional jumps
        org 100h

start:
        cld
        ; The file's name: the first word of our tail.
        call first_tail_word
        jc failed
        mov [file_name], dx

        ; The BIOS data area says what is on view.
        push ds
        mov ax, 40h
        mov ds, ax
        mov al, [49h]           ; video mode
        mov bl, [62h]           ; page
        mov cx, [4Ah]           ; columns
        mov dl, [84h]           ; rows - 1 (0 where the BIOS keeps none)
        mov di, [4Eh]           ; the page's offset
        mov bp, [60h]           ; cursor shape: end line, start line
        xor bh, bh
        shl bx, 1
        mov bx, [50h + bx]      ; the page's cursor: column, row
        pop ds
        mov [header + 1], al
        mov [header + 4], bx
        mov [header + 6], bp
        mov [page_offset], di
        inc dl
        cmp dl, 1
        ja .rows
        mov dl, 25
.rows:  mov word [video_segment], 0B800h
        cmp al, 3
        jbe .text
        mov word [video_segment], 0B000h
        cmp al, 7
        je .text
        jmp .no_text
.text:  cmp cx, 132
        ja .no_text
        cmp dl, 60
        ja .no_text
        mov [header + 2], cl
        mov [header + 3], dl
        mov al, cl
        mul dl
        shl ax, 1
        mov [cell_bytes], ax
        jmp .write
.no_text:
        mov word [header + 2], 0
        mov word [cell_bytes], 0

.write: mov dx, [file_name]
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc failed
        mov bx, ax
        mov dx, header
        mov cx, 8
        mov ah, 40h
        int 21h
        jc .close_failed
        mov cx, [cell_bytes]
        jcxz .close
        mov dx, [page_offset]
        push ds
        mov ds, [video_segment]
        mov ah, 40h
        int 21h
        pop ds
        jc .close_failed
.close: mov ah, 3Eh
        int 21h
        jc failed
        mov ax, 4C00h
        int 21h
.close_failed:
        mov ah, 3Eh
        int 21h
failed:
        mov ax, 4C01h
        int 21h

%include "tail_word.inc"

header        db 'T', 0, 0, 0, 0, 0, 0, 0
file_name     dw 0
video_segment dw 0B800h
page_offset   dw 0
cell_bytes    dw 0
